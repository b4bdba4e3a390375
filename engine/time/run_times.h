// What a run does with the headers' dates: the request (the time views,
// the periods ranked on their own, the period the ranking covers) and
// what the reading counts by it. Part of the time room, which includes
// only engine/base.
//
// A run reads no date unless a request asks for one: the reading then
// passes every header's date by, and costs what it cost before dates were
// read at all.
#ifndef DOVI_ENGINE_TIME_RUN_TIMES_H
#define DOVI_ENGINE_TIME_RUN_TIMES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/time/calendar.h"
#include "engine/time/header_date.h"
#include "engine/time/time_tally.h"

// The date of a message whose header has none.
constexpr LocalTime kNoDate{INT64_MIN};

// A reader's dates of headers: each header's date, or kNoDate, read with
// the memo of the reader's last header of the same layout. Reads no byte
// of a chunk from its length on.
struct HeaderDates {
  DateMemo numbered, hp;

  LocalTime Read(bool isNumbered, const char* chunk, size_t length) {
    LocalTime when;
    const bool dated = isNumbered ? ReadNumberedHeaderDate(chunk, length, &when, &numbered)
                                  : ReadHpHeaderDate(chunk, length, &when, &hp);
    return dated ? when : kNoDate;
  }
};

// One message of the poster at `slot`, of the date `when`, with its
// booked counts.
inline void TallyMessage(TimeTally& tally, int slot, LocalTime when, int32_t bytes, int32_t lines) {
  if (when == kNoDate) {
    tally.AddUndated();
  } else {
    tally.AddDated(slot, when, bytes, lines);
  }
}

struct TimeRequest {
  // The time views: counts by hour, weekday, day and month and each
  // poster's first and last message and active days.
  bool views = false;
  // The periods ranked on their own, as PeriodKind flags; 0 for none.
  unsigned periods = 0;
  // Each poster's messages by day or by month, for the HTML page's small
  // charts of each poster: the tally then keeps days and months as
  // periods, whether or not they are ranked, and days not ranked only for
  // as long as a timeline by day can show them (TimeTally's shortDays).
  bool posterDays = false;
  // The period the ranking covers, both ends counted; a message dated
  // outside it, or not dated at all, is passed over as an excluded ID's
  // is. Either end may be open.
  bool since = false, until = false;
  LocalTime from{0}, to{0};

  bool Bounded() const { return since || until; }
  bool Any() const { return views || periods != 0 || posterDays || Bounded(); }
  // The periods the tally keeps: those ranked, and the days and months
  // where each poster's are asked for, the days for a short span only
  // unless they are ranked.
  unsigned TalliedPeriods() const {
    return periods | (posterDays ? unsigned{kPeriodDay | kPeriodMonth} : 0u);
  }
  bool ShortDays() const { return posterDays && (periods & kPeriodDay) == 0; }
  bool Admits(LocalTime t) const {
    return t != kNoDate && (!since || from <= t) && (!until || t <= to);
  }
};

// One reader's count of the messages that the period passed over: those
// dated outside it and those without a date. A stream and each part of a
// log read in parts keep their own, added up in log order.
struct PassedOver {
  int64_t outside = 0;
  int64_t undated = 0;

  // Whether the period takes a message of the date `when`; counts it
  // where it does not.
  bool Takes(const TimeRequest& r, LocalTime when) {
    if (r.Admits(when)) return true;
    ++(when == kNoDate ? undated : outside);
    return false;
  }
  void Add(const PassedOver& o) {
    outside += o.outside;
    undated += o.undated;
  }
};

// What a run counts of the dates: the tally of the messages that the
// ranking counts, by table slot, and those the period passed over.
struct RunTimes {
  explicit RunTimes(const TimeRequest& r) : request(r), tally(r.TalliedPeriods(), r.ShortDays()) {}

  TimeRequest request;
  TimeTally tally;
  PassedOver passed;
  // Once the table is ranked: the slot each rank's poster had while the
  // log was read, which the tally's slots are, and its inverse.
  std::vector<uint32_t> slotOfRank;
  std::vector<uint32_t> rankOfSlot;
  // A part's slot to table slot, made again for each part booked.
  std::vector<int32_t> tableSlotOf;
};

#endif  // DOVI_ENGINE_TIME_RUN_TIMES_H
