// What a run understood of its input: the figures a user needs to trust a
// ranking, gathered while the log is read and the previous report compared.
// A log in a layout the reader does not know, a full poster table or a
// previous report that gave nothing all end in a report that looks normal;
// these figures tell them apart.
#ifndef DOVI_ENGINE_TABLE_RUN_SUMMARY_H
#define DOVI_ENGINE_TABLE_RUN_SUMMARY_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/id_index.h"
#include "engine/base/report_settings.h"
#include "engine/inputs/log_encoding.h"
#include "engine/reading/header_layout.h"
#include "engine/time/calendar.h"

// What became of the comparison with a previous report.
enum class Comparison {
  kNotAsked,  // no previous report was named
  kMade,      // the report compares
  kNoRows,    // nothing usable: no header line, no ID column or no row
  kNoTotals,  // rows, but the file ended right after the dashes
};

// The distinct IDs that found no room in a full poster table. It takes
// memory only as IDs are dropped, and stops counting new IDs at a fixed
// limit rather than grow with the log. A log read in parts keeps a set
// for the rest of each part, of the same limit, and adds them to the
// run's: the run's count is the same as one stream's, exactly the
// distinct IDs dropped up to the limit, and the limit once more went
// (a part's set that reached it saw more than the limit, of which the
// run's set takes the limit).
class DroppedIdSet {
 public:
  // Keeps up to `maxIds` IDs apart (a power of two).
  explicit DroppedIdSet(int maxIds = kMaxIds);
  ~DroppedIdSet();
  DroppedIdSet(const DroppedIdSet&) = delete;
  DroppedIdSet& operator=(const DroppedIdSet&) = delete;

  // Records an 8-byte ID; true when it was not recorded before. An ID met
  // once the set is at its limit counts as known.
  bool Add(const char* id);
  // Makes the set's memory now, so that AddShared may follow; on no
  // memory the set is at its limit at once, as Add would find it.
  void Reserve();
  // Add for several threads at once, after Reserve and while no thread
  // calls Add: each new ID is recorded by one of them, and which IDs count
  // as new, how many, and whether the limit is passed, are what Add in
  // any one order would give, as they depend only on the distinct IDs met.
  bool AddShared(const char* id);
  // Forgets every ID that AddShared recorded since Reserve, and the limit
  // if AddShared reached it: the set is as Reserve left it. For IDs that
  // turn out not to count, so rare that the set is simply made again.
  void ForgetShared();
  // Prefetch for AddShared.
  void PrefetchShared(const char* id) const {
    if (__atomic_load_n(&saturated_, __ATOMIC_RELAXED) || !index_) return;
    index_.Prefetch(EntryKey(id));
  }
  // Fetches the entry where Add(id) would begin its search into the
  // caches, for an Add a little later.
  void Prefetch(const char* id) const {
    if (saturated_ || !index_) return;
    index_.Prefetch(EntryKey(id));
  }
  // Whether the set reached its limit, so that more IDs may have gone.
  bool Saturated() const { return saturated_; }
  void MarkSaturated() { saturated_ = true; }
  // Calls f(id) for every ID recorded (8 bytes, no NUL), in no order.
  template <class F>
  void ForEach(F f) const {
    for (uint32_t i = 0; i < index_.size(); ++i) {
      if (index_[i].Free()) continue;
      char id[9];
      std::memcpy(id, &index_[i].key, 8);
      id[8] = '\0';
      f(id);
    }
  }

  static constexpr int kMaxIds = 1 << 16;

 private:
  // The ID's key, 0 marking a free entry: no header ID is all NULs.
  struct Entry {
    uint64_t key;
    bool Free() const { return key == 0; }
  };
  static uint64_t EntryKey(const char* id) {
    const uint64_t key = IdKey(id);
    return key == 0 ? 1 : key;
  }

  // Doubles the index, its IDs kept; false without memory.
  bool Grow();
  static constexpr size_t kFirstEntries = 1024;

  const int maxIds_;
  // At most half full: from kFirstEntries at the first Add, doubled as
  // the IDs come, up to twice maxIds_ entries, which Reserve makes at once.
  IdIndex<Entry> index_;
  // Which entries AddShared filled since Reserve, by entry; made by it.
  HeapArray<bool> shared_;
  bool saturated_ = false;
  bool saturatedBeforeShared_ = false;  // as Reserve found it
  // On a cache line of its own (the class is a whole number of lines):
  // with AddShared every thread's new ID writes it, while every dropped
  // header reads saturated_.
  alignas(64) int used_ = 0;
};

struct RunSummary {
  // The reading: messages by the layout of their header, the chunks read
  // from the log (body lines and headers; the two lines that a numbered
  // header takes with it are part of the header) and their bytes, each
  // line end one byte.
  int64_t headers[2] = {0, 0};
  int64_t chunks = 0;
  int64_t bytes = 0;
  // Whether a header has been met, and the body before the first one,
  // which counts for nobody.
  bool sawHeader = false;
  int32_t leadLines = 0;
  int32_t leadBytes = 0;
  // Posters in the table, and those that found no room in it, with the
  // messages they wrote. postersDroppedExact is false when more IDs went
  // than DroppedIdSet keeps apart.
  int32_t posters = 0;
  int64_t postersDropped = 0;
  bool postersDroppedExact = true;
  int64_t messagesDropped = 0;
  // Whether IDs were merged or excluded (--aliases, --exclude), and the
  // messages of the excluded IDs, counted nowhere.
  bool aliasesGiven = false;
  int64_t messagesExcluded = 0;
  // Whether the log was converted from another encoding, and the marks
  // the conversion put in for what CP932 cannot hold.
  bool converted = false;
  int64_t charactersReplaced = 0;
  // The encoding the logs were asked to be read in (--encoding), the one
  // each log was read in, in the order of the logs, and, for each, the
  // one its start looks like where it was read as CP932 as asked and
  // looks like another (else kCp932).
  LogEncoding encodingAsked = LogEncoding::kCp932;
  std::vector<LogEncoding> logsReadAs;
  std::vector<LogEncoding> logsLookLike;
  // The comparison: rows read from the previous report, how many of them
  // a poster of this log matched, and the change columns switched off
  // because the previous report lacks their count column.
  Comparison comparison = Comparison::kNotAsked;
  int32_t prevRowsRead = 0;
  int32_t prevRowsMatched = 0;
  bool timesChangeOff = false;
  bool bytesChangeOff = false;
  bool linesChangeOff = false;
  // What the headers' dates gave, where the run read them: the messages
  // that the ranking counts with a date and without one, the first and
  // the last date (seconds of LocalTime), the calendar days from the first
  // to the last, both counted, and those with a message. With a period,
  // the messages it passed over: dated outside it, and without a date.
  bool datesRead = false;
  int64_t messagesDated = 0;
  int64_t messagesUndated = 0;
  int64_t firstMessage = 0;
  int64_t lastMessage = 0;
  int64_t daysCovered = 0;
  int64_t daysWithMessages = 0;
  bool periodGiven = false;
  int64_t messagesOutsidePeriod = 0;
  int64_t messagesUndatedPassedOver = 0;

  int64_t Messages() const { return headers[kNumberedLayout] + headers[kHpLayout]; }
};

// How a figure's value reads: a number, true or false, a text, nothing
// (no previous report, no reason), or blank-separated words.
enum class SummaryKind { kNumber, kBool, kText, kNull, kList };

// What a reading sink counts for the summary, kept apart from the engine
// so that the reading loop can hold it in registers; added to the summary
// once the stream is read.
struct ReadingTally {
  int64_t headers = 0;
  int64_t numbered = 0;
  int64_t chunks = 0;
  int64_t bytes = 0;

  void Body(int64_t c, int64_t b) {
    chunks += c;
    bytes += b;
  }
  void Header(HeaderLayout layout, size_t length) {
    ++headers;
    numbered += layout == kNumberedLayout ? 1 : 0;
    ++chunks;
    bytes += static_cast<int64_t>(length);
  }
  void AddTo(RunSummary* s) const {
    s->headers[kNumberedLayout] += numbered;
    s->headers[kHpLayout] += headers - numbered;
    s->chunks += chunks;
    s->bytes += bytes;
  }
};

// One figure of the summary: its name, the same in the command line's
// summary and in the JSON export, and its value as text.
struct SummaryFigure {
  const char* name;
  SummaryKind kind;
  std::string value;
};

// The summary as name and value pairs, in the order they are printed.
// Paths are shown as received; `prevPath` is null when none was named.
int SummaryFigures(const RunSummary& s, const char* prevPath, SummaryFigure* out, int max);
constexpr int kMaxSummaryFigures = 32;

// Why the comparison was dropped, in English, or null when it was not.
const char* ComparisonDropReason(Comparison c);

// The change columns switched off, as "messages bytes lines" or a part of
// it; empty when none was.
std::string ChangeColumnsOff(const RunSummary& s);

#endif  // DOVI_ENGINE_TABLE_RUN_SUMMARY_H
