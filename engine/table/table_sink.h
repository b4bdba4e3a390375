// The poster table's sink for the reading loop (reading/reading_loop.h):
// each header and body chunk of a stream booked into the table as it
// comes, with the fast paths that a log of many messages needs. Included
// where a stream is read into the table.
#ifndef DOVI_ENGINE_TABLE_TABLE_SINK_H
#define DOVI_ENGINE_TABLE_TABLE_SINK_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/digit_and_sum.h"
#include "engine/base/id_index.h"
#include "engine/reading/header_layout.h"
#include "engine/run/log_analyzer.h"
#include "engine/table/id_aliases.h"
#include "engine/table/run_summary.h"

// Books each message into the poster table as its header comes; with
// kDates it reads each header's date too, for the run's time views and its
// period. The sink without dates is a type of its own, so that a reading
// that needs none is compiled as if there were no dates at all. The open
// message's counts are kept here while the stream is read, in 64 bits,
// and so are the totals: none is negative, so one saturation at the end
// of the message, or of the stream, gives what one at every addition
// would. A header's ID is looked up when its message ends, at the next
// header or the end of the stream: the lookups still come in log order,
// and the index entry, fetched meanwhile, is then in the caches.
template <bool kDates>
class CLogAnalyzer::TableSink {
 public:
  explicit TableSink(CLogAnalyzer& engine)
      : e_(engine),
        current_(engine.m_msg.poster),
        sawHeader_(engine.m_summary.sawHeader),
        lines_(engine.m_msg.lines),
        bytes_(engine.m_msg.bytes),
        times_(engine.m_time.get()),
        when_(engine.m_msg.when) {}
  void Body(int64_t chunks, int64_t bytes) {
    lines_ += chunks;
    bytes_ += bytes;
    tally.Body(chunks, bytes);
  }
  inline __attribute__((always_inline)) bool Header(const char* id, const char* handle,
                                                    HeaderLayout layout, const char* chunk,
                                                    size_t length) {
    if (!sawHeader_) {
      sawHeader_ = true;
      LeaveCounts();
      e_.NoteFirstHeader();
    }
    tally.Header(layout, length);
    LookUpPending();
    if (current_ != -1) {
      const int32_t bytes = BookedCount64(bytes_), lines = BookedCount64(lines_);
      e_.BookPoster(current_, 1, bytes, lines);
      if constexpr (kDates) TallyMessage(times_->tally, current_, when_, bytes, lines);
      ++totalTimes_;
      totalBytes_ += bytes;
      totalLines_ += lines;
    }
    bytes_ = 0;
    lines_ = 0;
    // An excluded ID's message is counted nowhere, as if the table had
    // no room for it.
    const char* key = e_.m_aliases != nullptr ? e_.m_aliases->Map(id) : id;
    if (key == nullptr) {
      ++e_.m_excludedMessages;
      current_ = -1;
      return true;
    }
    // The period passes a message over as the exclusion does.
    if constexpr (kDates) {
      pendingWhen_ = dates_.Read(layout == kNumberedLayout, chunk, length);
      if (times_->request.Bounded() && !times_->passed.Takes(times_->request, pendingWhen_)) {
        current_ = -1;
        return true;
      }
    } else {
      (void)chunk;
    }
    e_.m_posterIndex.Prefetch(IdKey(key));
    // A full table drops a new ID, which the set of dropped IDs then takes.
    if (e_.m_posterCount >= e_.m_maxPosters) e_.m_droppedIds.Prefetch(key);
    std::memcpy(pendingId_, key, 8);
    std::memcpy(pendingHandle_, handle, sizeof pendingHandle_);
    pending_ = true;
    return true;
  }
  // Ends the reading of the stream: the last header's lookup, and the open
  // message where the engine keeps it.
  void Finish() {
    LookUpPending();
    if (dropPending_) e_.NoteDroppedPoster(droppedId_, 1);
    dropPending_ = false;
    LeaveCounts();
    e_.m_msg.poster = current_;
    if constexpr (kDates) e_.m_msg.when = when_;
  }
  ReadingTally tally;

 private:
  void LookUpPending() {
    if (!pending_) return;
    pending_ = false;
    current_ = e_.FindOrAddHeaderPoster(pendingId_, pendingHandle_);
    if constexpr (kDates) when_ = pendingWhen_;
    if (current_ >= 0) return;
    // The set of dropped IDs takes each one a message later still, in the
    // same order: its slot, fetched when the header came, has had that
    // much longer to arrive.
    if (dropPending_) e_.NoteDroppedPoster(droppedId_, 1);
    std::memcpy(droppedId_, pendingId_, sizeof droppedId_);
    dropPending_ = true;
  }
  void LeaveCounts() {
    e_.m_msg.lines = Saturate32(lines_);
    e_.m_msg.bytes = Saturate32(bytes_);
    e_.m_totalTimes = Saturate32(e_.m_totalTimes + totalTimes_);
    e_.m_totalBytes = Saturate32(e_.m_totalBytes + totalBytes_);
    e_.m_totalLines = Saturate32(e_.m_totalLines + totalLines_);
    totalTimes_ = totalBytes_ = totalLines_ = 0;
  }

  CLogAnalyzer& e_;
  int current_;
  bool sawHeader_;
  int64_t lines_, bytes_;
  // What the messages booked here add to the engine's totals.
  int64_t totalTimes_ = 0, totalBytes_ = 0, totalLines_ = 0;
  bool pending_ = false;
  char pendingId_[9] = {};  // NUL-terminated, as the table's searches take it
  char pendingHandle_[17];
  bool dropPending_ = false;
  char droppedId_[9];
  // Where dates are read: the run's, and the dates of the open message
  // and of the one whose lookup is pending.
  RunTimes* const times_;
  LocalTime when_;
  LocalTime pendingWhen_ = kNoDate;
  HeaderDates dates_;
};

#endif  // DOVI_ENGINE_TABLE_TABLE_SINK_H
