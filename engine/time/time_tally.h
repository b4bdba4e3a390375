// What the time views count, for the messages the ranking counts: how
// many were dated and undated, the first and last time, messages by hour,
// weekday and day, each poster's first and last message and active days,
// and for each period (day, ISO week or month) each poster's messages,
// bytes and lines in it. Part of the time room, which includes only
// engine/base.
//
// The run feeds it only when a time view is asked for, one call per
// booked message, at the message's end when its counts are known. Logs
// are usually in time order but need not be: nothing here assumes it, and
// time order only makes the work cheaper.
//
// Memory, none of it taken before the first message:
// - by day: one map entry per day with a message;
// - per poster (by table slot): 48 bytes, and 8 for each block of 32
//   days with one of its messages (16 at worst, as a vector grows). A
//   year spans at most 13 blocks, so 100,000 posters over a year take at
//   most about 26 MB, and far less as most write on few days;
// - per period kind kept: 16 bytes for each poster in each period it
//   wrote in, and 8 to 16 for the period's index of them. Days kept only
//   for a timeline drawn by day are let go once the messages span more
//   days than such a timeline has (kTimelineDays), so a long log costs
//   them no more than its first hundred days or so.
#ifndef DOVI_ENGINE_TIME_TIME_TALLY_H
#define DOVI_ENGINE_TIME_TIME_TALLY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/time/calendar.h"

// The periods a ranking of its own can be made for, as flags so that a
// tally can keep several.
enum PeriodKind : unsigned { kPeriodDay = 1, kPeriodWeek = 2, kPeriodMonth = 4 };

// A period's key orders the periods of its kind: the day number for a
// day, the day number of its Monday for an ISO week, MonthKey for a month.
int64_t PeriodKeyOf(PeriodKind kind, LocalTime t);
// "1996-03-01", "1996-W09" or "1996-03"; `out` has room for kIsoDateSize.
void WritePeriodName(PeriodKind kind, int64_t key, char* out);

// The most days a timeline is drawn by: the messages of a longer span
// are drawn by month.
constexpr int64_t kTimelineDays = 100;

// One poster's counts in one period, as the ranking takes them.
struct PeriodRow {
  int32_t slot;
  int32_t messages, bytes, lines;  // staying at the 32-bit limit
};

// One period's posters, in the order of their first message in it, which
// is the ranking's order among equals.
struct Period {
  int64_t key;
  std::vector<PeriodRow> rows;
};

// One poster's dated messages; activeDays is 0 for a poster with none.
struct PosterTimes {
  LocalTime first, last;
  int32_t activeDays;  // days with one of its messages
};

class TimeTally {
 public:
  // Keeps the periods of the kinds in `periodKinds`, a set of PeriodKind
  // flags (0 for none). With `shortDays` the days among them are kept only
  // while the messages span kTimelineDays or fewer: past that they are let
  // go, and Periods(kPeriodDay) is empty.
  explicit TimeTally(unsigned periodKinds = 0, bool shortDays = false);
  unsigned periodKinds() const { return periodKinds_; }
  bool shortDays() const { return shortDays_; }
  // Whether the days kept for a short span only have gone.
  bool DaysGone() const { return daysDropped_; }
  // Lets those days go at once, as a tally of later messages may where
  // the tally it is appended to has let its own go; until Clear.
  void LetDaysGo();
  // Moved, never copied: it points into its own map of days.
  TimeTally(TimeTally&&) = default;
  TimeTally& operator=(TimeTally&&) = default;
  TimeTally(const TimeTally&) = delete;
  TimeTally& operator=(const TimeTally&) = delete;

  // One message of the poster at table slot `slot` (0 or more) with the
  // header date `when`, and the counts the table books for it.
  void AddDated(int slot, LocalTime when, int32_t bytes, int32_t lines);
  // One message whose header has no date: counted, and in no view.
  void AddUndated() { ++undated_; }

  // Adds the tally of messages that all come after this one's in the log,
  // kept with table slots of its own: `runSlotOf[s]` is this tally's slot
  // for its slot s, or, where `runSlotOf` is null, s itself. False, with
  // nothing changed, when a poster of `later` has no slot here (a
  // negative one) or the periods kept differ.
  bool AppendLater(const TimeTally& later, const int32_t* runSlotOf);

  // Empties the tally, keeping the memory it took, and makes room for
  // `posters` posters and `blocks` blocks of their days: a tally filled on
  // a thread of its own then needs no allocation for that many, and no
  // thread stalls the others by growing its heap.
  void Clear(size_t posters, size_t blocks);

  int64_t dated() const { return dated_; }
  int64_t undated() const { return undated_; }
  // The first and the last time; both 0 while nothing is dated.
  LocalTime first() const { return first_; }
  LocalTime last() const { return last_; }
  // Counts by hour 0 to 23, and by weekday, Monday first, the latter
  // taken from the days.
  const int64_t* byHour() const { return byHour_; }
  std::array<int64_t, 7> ByWeekday() const;
  // Messages by day number, in order of the days.
  const std::map<int64_t, int64_t>& byDay() const { return byDay_; }
  // Messages by MonthKey, in order of the months.
  std::map<int64_t, int64_t> ByMonth() const;
  // Calendar days from the first to the last message, both counted, and
  // the days among them with a message; 0 while nothing is dated.
  int64_t DaysCovered() const { return dated_ > 0 ? last_.Day() - first_.Day() + 1 : 0; }
  int64_t DaysWithMessages() const { return static_cast<int64_t>(byDay_.size()); }

  // The dated messages of the poster at `slot`.
  PosterTimes Poster(int slot) const;

  // The periods of `kind` that have a message, in time order; empty when
  // the kind is not kept, or is days let go.
  std::vector<const Period*> Periods(PeriodKind kind) const;

 private:
  // A poster's days as bits: block b holds days 32 b to 32 b + 31.
  struct DayBlock {
    int32_t block;
    uint32_t bits;
  };
  // A poster's blocks with a day lie in blocks_, in their order, from
  // `begin` on, with room for `room`; `latest` is the one that took in a
  // day last, so that a log in time order adds a day with no search.
  struct PosterDays {
    LocalTime first{0}, last{0};
    int32_t activeDays = 0;
    uint32_t begin = 0, size = 0, room = 0, latest = 0;
  };
  // One period's index from a slot to its row: open addressing on the
  // slot, -1 for a free place, at most half full.
  struct RowIndex {
    std::vector<int32_t> rowOf;
    size_t used = 0;
  };
  // A poster's row in the period of its latest message: -1 for none.
  struct LastRow {
    int32_t period, row;
  };
  struct PeriodSet {
    PeriodKind kind;
    std::vector<Period> periods;  // in order of their first message
    std::vector<RowIndex> indexes;
    std::vector<LastRow> lastRowOf;  // by slot
    std::map<int64_t, int32_t> byKey;
    // The period of the latest message and its day, which most messages
    // share.
    int32_t latest = -1;
    int64_t latestDay = 0;
  };

  PosterDays& PosterAt(int slot) {
    const size_t s = static_cast<size_t>(slot);
    if (s >= posters_.size()) GrowPosters(s + 1);
    return posters_[s];
  }
  void GrowPosters(size_t n);
  // Adds the days `bits` of `block` to the poster's; returns how many of
  // them it did not have.
  int OrBlock(PosterDays& p, int32_t block, uint32_t bits);
  // Room for `need` blocks of the poster: a run that is full moves to the
  // end of blocks_ with twice the room, or grows there.
  void Room(PosterDays& p, uint32_t need);
  // Adds the days of `from`, a poster of `later`, to `to`.
  void MergeDays(PosterDays& to, const TimeTally& later, const PosterDays& from);
  static int32_t PeriodFor(PeriodSet& set, int64_t key);
  static PeriodRow& RowFor(PeriodSet& set, int32_t period, int32_t slot);
  // Indexes the rows anew, with room for `room`.
  static void Reindex(const std::vector<PeriodRow>& rows, size_t room, RowIndex* index);
  void CountDay(int64_t day, int64_t messages) {
    // Most messages fall on the day of the one before.
    if (byDay_.empty() || latestDay_->first != day) latestDay_ = byDay_.try_emplace(day, 0).first;
    latestDay_->second += messages;
  }
  void CountPoster(PosterDays& p, LocalTime first, LocalTime last);
  // Lets the days go where they are kept for a short span only and the
  // messages now span more.
  void DropLongDays();
  // Empties a set of periods, keeping the memory it took.
  static void Empty(PeriodSet& set);

  unsigned periodKinds_;
  bool shortDays_;
  bool daysDropped_ = false;
  int64_t dated_ = 0, undated_ = 0;
  LocalTime first_{0}, last_{0};
  int64_t byHour_[24] = {};
  std::map<int64_t, int64_t> byDay_;
  std::map<int64_t, int64_t>::iterator latestDay_;
  std::vector<PosterDays> posters_;  // by slot
  std::vector<PeriodSet> periodSets_;
  // Every poster's blocks, each poster's in a run of its own, so that a
  // tally allocates as one vector grows rather than once for each poster.
  std::vector<DayBlock> blocks_;
  // Room for MergeDays where the blocks overlap.
  std::vector<DayBlock> merged_;
};

#endif  // DOVI_ENGINE_TIME_TIME_TALLY_H
