// Reading large logs in parts on several threads. Each part is read by a
// stream of its own into a small table of its own; the parts' tables are
// then booked into the poster table in the order of the logs, so the
// table, its order and every count come out as the one stream gives them.
//
// Why this holds:
// - A part starts at a line start whose two chunks before it can be no
//   numbered header (FindSafeCut), so its first chunk is tested as a header
//   in the one stream too, and the chunking from a line start is the same.
//   A part never runs across the end of a log: each log is a stream of its
//   own, and a whole small log is a part of its own.
// - The body before a part's first header belongs to the message open at
//   the end of the part before, in the same log; the message open at the
//   end of a log's last part is booked there.
// - Membership in the poster table is settled at an ID's first appearance
//   and never changes, so booking a part's IDs in order of their first
//   appearance in it, each with its sums, adds and drops the same IDs.
// - Counts only add and saturate at the 32-bit limit, so a sum booked at
//   once saturates where the single messages would.
// - A 1A or a read error inside a part ends that log there: its parts
//   after it are dropped. A plain file's end inside a part means that the
//   log shrank while it was read, and the reading fails.
// A part with more IDs than its tally may hold stops at the header of the
// first ID that finds no room. A tally holds more IDs than the poster
// table, so once it has been booked the table is full and its members are
// final: the rest of every part that stopped is then read side by side
// once more, from that header on, against the table as it stands, each
// into sums by table slot, and booked in the order of the logs; once the
// table is full, later parts are read that way from their start.
// The parts are read in batches of up to four a thread, so that the
// memory grows with the threads and the table, not with the logs. Which
// logs are read in parts is decided log by log in log_reading.cc.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/base/run_progress.h"
#include "engine/base/thread_pool.h"
#include "engine/inputs/encoded_input.h"
#include "engine/inputs/log_decoder.h"
#include "engine/reading/reading_loop.h"
#include "engine/run/log_analyzer.h"
#include "engine/run/log_reading.h"
#include "engine/table/id_aliases.h"
#include "engine/table/run_summary.h"

namespace {

const int kMaxParts = CLogAnalyzer::kMaxParts;
static_assert(kMaxParts <= static_cast<int>(ThreadPool::kMaxThreads),
              "a thread for every part, where this thread only books them");
// How far from its planned place the cut between two parts is searched.
const size_t kCutWindow = 16 * 1024;

}  // namespace

// What a part leaves at its two edges: the body before its first header,
// which belongs to the message open before the part, and the message open
// at its end.
struct PartEdges {
  int64_t leadLines = 0, leadBytes = 0;  // chunks before the first header
  bool sawHeader = false;
  int open = -1;  // the message open at the end: its poster, -1 for none
  int64_t openLines = 0, openBytes = 0;
  int64_t excluded = 0;  // messages of excluded IDs

  // What the run's summary takes from the part.
  ReadingTally reading;

  // Where the run reads dates, its request, else null; then the tally of
  // the part's messages by the part's slots, the messages the period
  // passed over, and the date of the message open at the end.
  const TimeRequest* dates = nullptr;
  TimeTally time;
  PassedOver passed;
  LocalTime openWhen = kNoDate;
  HeaderDates memo;

  // With `daysGone`, the run's own tally has let its days for the
  // posters' charts go (TimeTally's shortDays), and the part keeps none.
  void ReadDatesBy(const TimeRequest* request, bool daysGone = false) {
    dates = request;
    if (request == nullptr) return;
    if (time.periodKinds() != request->TalliedPeriods() || time.shortDays() != request->ShortDays())
      time = TimeTally(request->TalliedPeriods(), request->ShortDays());
    // The room for a part's posters and their days made here, where no
    // other thread runs (see TimeTally::Clear).
    time.Clear(4096, 16384);
    if (daysGone && time.shortDays()) time.LetDaysGo();
  }
  // The date of a header whose ID counts; false when the period passes
  // its message over.
  bool TakeDate(HeaderLayout layout, const char* chunk, size_t length, LocalTime* when) {
    *when = memo.Read(layout == kNumberedLayout, chunk, length);
    return !dates->Bounded() || passed.Takes(*dates, *when);
  }

  void Body(int64_t chunks, int64_t bytes) {
    reading.Body(chunks, bytes);
    if (sawHeader) {
      openLines += chunks;
      openBytes += bytes;
    } else {
      leadLines += chunks;
      leadBytes += bytes;
    }
  }
};

// A poster's sums over a part, staying at the 32-bit limit as the table's
// counts do: all that is added is positive, so the limit is met where the
// single messages would meet it.
struct PartSums {
  char handle[17];  // of the poster's latest message in the part
  int32_t times, bytes, lines;

  void Add(int64_t bodyBytes, int64_t bodyLines) {
    times = SaturatingAdd(times, 1);
    bytes = SaturatingAdd(bytes, BookedCount64(bodyBytes));
    lines = SaturatingAdd(lines, BookedCount64(bodyLines));
  }
};

// The ID a header's message is booked under: the one the aliases merge it
// into, or null when they exclude it.
inline const char* BookedId(const IdAliases* aliases, const char* id) {
  return aliases != nullptr ? aliases->Map(id) : id;
}

// One part's posters in order of their first appearance, with their sums.
struct PartTally : PartEdges {
  struct Poster : PartSums {
    uint64_t id;  // the header's 8 ID bytes
  };

  // Empties the tally for a part read with these aliases; it may hold up
  // to `limit` IDs. False when there is no memory for it.
  bool Reset(const IdAliases* idAliases, int limitIds, const TimeRequest* request, bool daysGone) {
    // The time tally keeps its memory from batch to batch.
    TimeTally kept = std::move(time);
    static_cast<PartEdges&>(*this) = PartEdges();
    time = std::move(kept);
    ReadDatesBy(request, daysGone);
    aliases = idAliases;
    limit = limitIds;
    stopped = false;
    stoppedAt = 0;
    head = resolved = tail = 0;
    lastOpen = false;
    count = 0;
    // The arrays outgrown on a thread are freed here, where no other
    // thread runs: unmapping memory interrupts every thread of the process.
    for (HeapArray<Poster>& p : retiredPosters) p.reset();
    for (IdIndex<IndexEntry>& x : retiredIndexes) x.Release();
    retiredCount = 0;
    indexClear = false;
    if (!posters) return Allocate(limit < kFirstCapacity ? limit : kFirstCapacity);
    return true;
  }

  // The index emptied on the thread that reads the part, so that its
  // pages are first written there, by all threads at once.
  void ClearIndex() {
    if (indexClear) return;
    index.Clear();
    indexClear = true;
  }
  // The index's memory back to the system once the part is read: the
  // booking needs only the posters. ClearIndex writes it again.
  void ReleaseIndex() {
    ReleasePages(&index[0], index.size() * sizeof(IndexEntry));
    indexClear = false;
  }

  bool Header(const char* id, const char* handle, HeaderLayout layout, const char* chunk,
              size_t length) {
    // The message open before ends here.
    if (lastOpen) {
      Waiting& w = waiting[(tail - 1) % kWaiting];
      w.bytes = openBytes;
      w.lines = openLines;
      lastOpen = false;
    }
    openLines = openBytes = 0;
    const char* key = BookedId(aliases, id);
    if (key == nullptr) {
      reading.Header(layout, length);
      sawHeader = true;
      ++excluded;
      Advance();
      return true;
    }
    LocalTime when = kNoDate;
    if (dates != nullptr && !TakeDate(layout, chunk, length, &when)) {
      reading.Header(layout, length);
      sawHeader = true;
      Advance();
      return true;
    }
    sawHeader = true;
    // With room held already for every ID whose lookup waits, this one's
    // can wait too. Near the end of the room it cannot: the messages
    // before are booked now, and an ID that finds no room stops the part
    // at its own header.
    if (count + static_cast<int>(tail - resolved) + 1 < capacity) {
      Waiting& w = waiting[tail++ % kWaiting];
      w.key = IdKey(key);
      std::memcpy(w.handle, handle, sizeof w.handle);
      w.when = when;
      index.Prefetch(w.key);
      lastOpen = true;
      Advance();
      reading.Header(layout, length);
      return true;
    }
    while (resolved != tail) Resolve(waiting[resolved++ % kWaiting]);
    while (head != tail) Book(waiting[head++ % kWaiting]);
    const int slot = Find(IdKey(key));
    if (slot < 0) {
      // The rest, read again from this header, counts it.
      stopped = true;
      return false;
    }
    reading.Header(layout, length);
    Waiting& w = waiting[tail++ % kWaiting];
    w.slot = slot;
    std::memcpy(w.handle, handle, sizeof w.handle);
    w.when = when;
    resolved = tail;
    lastOpen = true;
    return true;
  }

  // Looks up and books every message that waits; the one open at the end
  // gets its handle, and its counts stay open.
  void Finish() {
    while (resolved != tail) Resolve(waiting[resolved++ % kWaiting]);
    const unsigned end = lastOpen ? tail - 1 : tail;
    while (head != end) Book(waiting[head++ % kWaiting]);
    open = -1;
    if (lastOpen) {
      const Waiting& w = waiting[head++ % kWaiting];
      std::memcpy(posters[w.slot].handle, w.handle, sizeof posters[w.slot].handle);
      open = w.slot;
      openWhen = w.when;
      lastOpen = false;
    }
  }

  // One ID more than the poster table holds, so that a tally that runs out
  // of room has filled the table when it is booked.
  int limit = 0;
  const IdAliases* aliases = nullptr;
  // Set when a header's ID found no room: the part was read up to that
  // header's chunk, which starts at `stoppedAt` in the file.
  bool stopped = false;
  uint64_t stoppedAt = 0;
  int count = 0;
  HeapArray<Poster> posters;

 private:
  // Room for this many IDs is taken before the threads start: memory
  // first written while threads run costs page faults that stall them all,
  // so a tally that must grow on its thread is far slower.
  static constexpr int kFirstCapacity = 65536;

  int Find(uint64_t key) {
    uint32_t at = index.FindKey(key);
    if (!index[at].Free()) return index[at].slot - 1;
    if (count >= capacity) {
      // More IDs than it may hold, or no memory to hold them.
      if (capacity >= limit || !Allocate(capacity < limit / 2 ? 2 * capacity : limit)) return -1;
      at = index.FindKey(key);
    }
    Poster& p = posters[count];
    p.id = key;
    p.times = p.bytes = p.lines = 0;
    index[at] = {key, ++count};
    return count - 1;
  }

  // Room for `n` IDs, those held kept; the index is left to ClearIndex
  // when the tally holds none.
  bool Allocate(int n) {
    if (count > 0 && retiredCount == kMaxRetired) return false;
    const size_t slots = static_cast<size_t>(n > 0 ? n : 1);
    // The index at most half full.
    const size_t indexSize = PowerOfTwoAtLeast(2 * slots, 16);
    // Only the posters below `count` are ever read.
    HeapArray<Poster> p = AllocateUninitialized<Poster>(slots);
    IdIndex<IndexEntry> x;
    if (!p || !x.ResetUnwritten(indexSize)) return false;
    indexClear = false;
    if (count > 0) {
      std::memcpy(p.get(), posters.get(), static_cast<size_t>(count) * sizeof p[0]);
      x.Clear();
      indexClear = true;
      // The IDs held are all different.
      for (int i = 0; i < count; ++i) x[x.FindKey(p[i].id)] = {p[i].id, i + 1};
      retiredPosters[retiredCount] = std::move(posters);
      retiredIndexes[retiredCount] = std::move(index);
      ++retiredCount;
    }
    posters = std::move(p);
    index = std::move(x);
    capacity = static_cast<int>(slots);
    return true;
  }

  // The IDs by hash, each with its slot + 1 (0 where free): a header of a
  // known ID is found without a look at the poster records, which for a
  // part of many IDs are far from the caches.
  struct IndexEntry {
    uint64_t key;
    int32_t slot;
    bool Free() const { return slot == 0; }
  };
  int capacity = 0;
  bool indexClear = false;
  // Arrays outgrown while the part was read, freed at the next Reset; a
  // tally doubles at most this often.
  static constexpr int kMaxRetired = 32;
  HeapArray<Poster> retiredPosters[kMaxRetired];
  IdIndex<IndexEntry> retiredIndexes[kMaxRetired];
  int retiredCount = 0;
  // The messages whose lookup or booking waits, in the order of the log:
  // a part of many IDs has its index and records far from the caches, so
  // an ID is looked up kLookupLag headers after its own, its index entry
  // fetched meanwhile, and its message booked kBookLag headers later
  // still, its record fetched meanwhile. Lookups and bookings keep the order of the
  // messages, so the tally is what it would be without the waits.
  struct Waiting {
    uint64_t key;
    char handle[17];
    int slot;
    int64_t bytes, lines;  // the body, once the next header has come
    LocalTime when;
  };
  static constexpr unsigned kLookupLag = 4;
  static constexpr unsigned kBookLag = 3;
  static constexpr unsigned kWaiting = 16;  // more than ever wait
  Waiting waiting[kWaiting];
  // Counters of the messages booked, looked up and queued.
  unsigned head = 0, resolved = 0, tail = 0;
  // Whether the newest message queued is still open.
  bool lastOpen = false;

  void Resolve(Waiting& w) {
    w.slot = Find(w.key);
    // A record may lie across two cache lines; the booking writes both.
    const char* r = reinterpret_cast<const char*>(&posters[w.slot]);
    __builtin_prefetch(r, 1);
    __builtin_prefetch(r + sizeof(Poster) - 1, 1);
  }
  void Book(const Waiting& w) {
    Poster& p = posters[w.slot];
    std::memcpy(p.handle, w.handle, sizeof p.handle);
    p.Add(w.bytes, w.lines);
    if (dates != nullptr)
      TallyMessage(time, w.slot, w.when, BookedCount64(w.bytes), BookedCount64(w.lines));
  }
  // The lookups that have waited long enough, and the bookings of the
  // messages looked up kBookLag headers ago, which have ended.
  void Advance() {
    while (tail - resolved > kLookupLag) Resolve(waiting[resolved++ % kWaiting]);
    while (resolved - head > kBookLag) Book(waiting[head++ % kWaiting]);
  }

  IdIndex<IndexEntry> index;
};

// The rest of a part read against a full poster table, whose members no
// longer change: sums by table slot, in no order but the slots'.
struct SlotTally : PartEdges {
  using LookUp = int (*)(const void* engine, const char* id);
  // With `shared`, the rest is read side by side with others that record
  // in the same set; without a set, the dropped IDs are not recorded (a
  // part read again for its dates alone).
  SlotTally(const void* engine, LookUp lookUp, int slots, const IdAliases* idAliases,
            DroppedIdSet* droppedIds, bool shared, const TimeRequest* request)
      : engine_(engine),
        lookUp_(lookUp),
        aliases_(idAliases),
        dropped_(droppedIds),
        shared_(shared),
        sums(AllocateZeroed<PartSums>(static_cast<size_t>(slots))),
        seen(AllocateCleared<bool>(static_cast<size_t>(slots))) {
    ReadDatesBy(request);
  }

  bool Header(const char* id, const char* handle, HeaderLayout layout, const char* chunk,
              size_t length) {
    reading.Header(layout, length);
    if (open >= 0) {
      sums[open].Add(openBytes, openLines);
      if (dates != nullptr)
        TallyMessage(time, open, openWhen, BookedCount64(openBytes), BookedCount64(openLines));
    }
    sawHeader = true;
    openLines = openBytes = 0;
    const char* key = BookedId(aliases_, id);
    if (key == nullptr) {
      ++excluded;
      open = -1;
      return true;
    }
    if (dates != nullptr && !TakeDate(layout, chunk, length, &openWhen)) {
      open = -1;
      return true;
    }
    // An ID the table does not hold is dropped, with its message.
    open = lookUp_(engine_, key);
    if (open >= 0) {
      if (!seen[open]) {
        seen[open] = true;
        sums[open].times = sums[open].bytes = sums[open].lines = 0;
      }
      std::memcpy(sums[open].handle, handle, sizeof sums[open].handle);
    } else {
      ++droppedMessages;
      Drop(key);
    }
    return true;
  }

  // Records the dropped IDs that still wait.
  void Finish() {
    for (; waiting_ > 0; --waiting_) Record(waitingIds_[(next_ + kDropLag - waiting_) % kDropLag]);
  }

  const void* engine_;
  LookUp lookUp_;
  const IdAliases* aliases_;
  // The run's set of dropped IDs, which the rests read side by side share:
  // what it counts then does not depend on how the log was cut.
  DroppedIdSet* dropped_;
  bool shared_;
  HeapArray<PartSums> sums;  // by table slot
  HeapArray<bool> seen;      // whether the slot has a message here
  // The messages of IDs the table does not hold, and the IDs this rest
  // was the first to record.
  int64_t droppedMessages = 0;
  int64_t droppedNew = 0;

 private:
  // A dropped ID is recorded kDropLag dropped headers later, its entry in
  // the shared set fetched meanwhile: the set's entries are written by
  // every thread, and reading one is a miss more often than not. What the
  // set counts does not depend on the order.
  static constexpr unsigned kDropLag = 8;
  char waitingIds_[kDropLag][8];
  unsigned waiting_ = 0, next_ = 0;
  void Record(const char* id) {
    if (shared_ ? dropped_->AddShared(id) : dropped_->Add(id)) ++droppedNew;
  }
  void Drop(const char* id) {
    if (dropped_ == nullptr) return;
    if (shared_) dropped_->PrefetchShared(id);
    if (waiting_ == kDropLag) {
      Record(waitingIds_[next_]);
    } else {
      ++waiting_;
    }
    std::memcpy(waitingIds_[next_], id, 8);
    next_ = (next_ + 1) % kDropLag;
  }
};

struct Part {
  int log = 0;             // which of the run's logs it is of
  bool lastOfLog = false;  // the log's last part
  uint64_t begin = 0, end = 0;
  uint64_t length = 0;  // its bytes on disk
  // What its reading counted of the run's progress, where the run has one:
  // a tally that stopped leaves the rest of the part uncounted, which is
  // counted when the rest is booked.
  RunProgress counted;
  TextInputStream stream;
  char line[kChunkBufferSize] = {};
  PartTally tally;
  // The rest of the part after its tally stopped, once it has been read.
  std::unique_ptr<SlotTally> rest;
  TextInputStream restStream;
  // The part read once more against the full table, for its dates alone,
  // where the booking of its tally dropped a poster: up to where its tally
  // stopped, where the rest's dates then follow (`toStop`), else whole.
  struct DatesAgain {
    explicit DatesAgain(SlotTally* t) : tally(t) {}
    std::unique_ptr<SlotTally> tally;
    TextInputStream stream;
    LogDecoder decoder;
    bool toStop = false;
  };
  std::unique_ptr<DatesAgain> again;
  // The file's size and time when opened, where they are checked, and the
  // file to check them on and to read a converted part's rest from (a
  // converted part's streams hold none).
  bool checkChange = false;
  struct stat opened {};
  TextInputStream file;
  // What the two streams read when the log is converted to CP932.
  LogDecoder decoder;
  LogDecoder restDecoder;

  void Read(int hpTitleFirst) {
    tally.ClearIndex();
    ScanChunks(stream, line, hpTitleFirst, tally, &tally.stoppedAt);
    tally.Finish();
  }
  void ReadRest(int hpTitleFirst) {
    ScanChunks(restStream, line, hpTitleFirst, *rest);
    rest->Finish();
  }
  // On its own chunk buffer, as a rest may be read at the same time.
  void ReadAgain(int hpTitleFirst) {
    char buffer[kChunkBufferSize] = {};
    SlotTally& t = *again->tally;
    ScanChunks(again->stream, buffer, hpTitleFirst, t);
    // The message open where the tally stopped ends at the rest's first
    // header.
    if (again->toStop && t.open >= 0) {
      TallyMessage(t.time, t.open, t.openWhen, BookedCount64(t.openBytes),
                   BookedCount64(t.openLines));
      t.open = -1;
    }
  }
};

// The parts read side by side at one time, in the order of the logs.
struct PartBatch {
  // Up to four parts a thread, so that a batch of many small logs keeps
  // the threads busy, each thread taking the next part as it ends one.
  static constexpr size_t kMaxBatch = 4 * kMaxParts;
  std::unique_ptr<Part> parts[kMaxBatch];
  size_t count = 0;
  uint64_t bytes = 0;
  size_t threads = 0;
  size_t capacity = 0;  // parts a batch takes before it is read
  uint64_t minPart = 0;
  // The log whose input ended inside it; its later parts are dropped.
  int endedLog = -1;

  // A fresh part at the end, null when there is no memory for it.
  Part* Add() {
    std::unique_ptr<Part>& p = parts[count];
    if (!p) p.reset(new (std::nothrow) Part);
    if (!p) return nullptr;
    p->rest.reset();
    p->restStream.Close();
    p->again.reset();
    p->file.Close();
    p->checkChange = false;
    p->counted.bytesRead = 0;
    ++count;
    return p.get();
  }
  void Clear() {
    for (size_t k = 0; k < count; ++k) {
      parts[k]->stream.Close();
      parts[k]->restStream.Close();
      parts[k]->file.Close();
      parts[k]->rest.reset();
      parts[k]->again.reset();
    }
    count = 0;
    bytes = 0;
  }
};

size_t CLogAnalyzer::PlanParts(int log, uint64_t size, int parts, uint64_t (&begins)[kMaxParts]) {
  const LogEncoding readAs = LogReadAs(log);
  size_t n = 1;
  begins[0] = 0;
  char window[kCutWindow];
  // A converted log is cut where its CP932 text may be cut.
  char converted[2 * kCutWindow + 1];
  for (int i = 1; i < parts; ++i) {
    uint64_t planned = size / static_cast<uint64_t>(parts) * static_cast<uint64_t>(i);
    if (planned <= begins[n - 1]) continue;
    long got = m_inFile.ReadRawAt(window, sizeof window, planned - 1);
    if (got <= 0) break;
    size_t cut = readAs == LogEncoding::kCp932
                     ? FindSafeCut(window, static_cast<size_t>(got))
                     : FindSafeCutConverted(readAs, window, static_cast<size_t>(got), converted,
                                            sizeof converted);
    if (cut == static_cast<size_t>(got)) continue;
    uint64_t begin = planned - 1 + cut;
    if (begin >= size) break;
    begins[n++] = begin;
  }
  return n;
}

void CLogAnalyzer::PartBatchFree::operator()(PartBatch* batch) const { delete batch; }

bool CLogAnalyzer::PartsQueued() const { return m_parts && m_parts->count > 0; }

int CLogAnalyzer::ReadLogInParts(int log, const uint64_t* begins, size_t n, uint64_t size,
                                 bool checkChange, const struct stat& opened) {
  if (!m_parts) {
    m_parts.reset(new (std::nothrow) PartBatch);
    if (!m_parts) return ReadFailed(log, ENOMEM);
    PartBatch& batch = *m_parts;
    batch.threads = static_cast<size_t>(m_partThreads);
    // Many parts a batch only where their tallies are small.
    batch.capacity = m_maxPosters < 65536 ? PartBatch::kMaxBatch : batch.threads;
    if (batch.capacity > 4 * batch.threads) batch.capacity = 4 * batch.threads;
    batch.minPart = MinPartBytes();
  }
  PartBatch& batch = *m_parts;
  const LogEncoding readAs = LogReadAs(log);
  for (size_t k = 0; k < n; ++k) {
    if (batch.count == batch.capacity) {
      const int r = RunBatch();
      if (r != kReadDone) return r;
    }
    Part* part = batch.Add();
    if (part == nullptr) return ReadFailed(log, ENOMEM);
    part->log = log;
    part->lastOfLog = k + 1 == n;
    part->begin = begins[k];
    part->end = k + 1 < n ? begins[k + 1] : TextInputStream::kToEnd;
    part->checkChange = checkChange;
    part->opened = opened;
    // A converted part's rest is read from its own file, as m_inFile
    // may have moved on to a later log by then.
    const bool ownFile = checkChange || readAs != LogEncoding::kCp932;
    if (ownFile && !part->file.OpenPart(m_inFile, 0, 0)) return ReadFailed(log, errno);
    // It reads only a converted part's rest, whose bytes its part counted.
    if (ownFile) part->file.SetProgress(m_progress, false);
    part->length = (k + 1 < n ? begins[k + 1] : size) - begins[k];
    // The part's streams count into its own record, which counts on into
    // the run's; they take it from the file they are opened on.
    if (m_progress != nullptr) {
      part->counted.parent = m_progress;
      m_inFile.SetProgress(&part->counted);
    }
    errno = 0;
    const bool textOpened = OpenPartText(*part, false);
    m_inFile.SetProgress(m_progress);
    if (!textOpened) return ReadFailed(log, errno != 0 ? errno : ENOMEM);
    batch.bytes += part->length;
  }
  return kReadDone;
}

int CLogAnalyzer::FinishParts() {
  if (!m_parts) return kReadDone;
  const int r = RunBatch();
  PartBatch& batch = *m_parts;
  batch.endedLog = -1;
  // The parts' tallies and buffers, many MiB for a large table, are freed
  // on a thread of their own: unmapping them costs as much as ranking.
  if (m_freeingParts.thread.joinable()) m_freeingParts.thread.join();
  std::vector<std::unique_ptr<Part>> parts;
  for (std::unique_ptr<Part>& part : batch.parts) {
    if (part) parts.push_back(std::move(part));
  }
  if (parts.empty()) return r;
  try {
    m_freeingParts.thread = std::thread([freed = std::move(parts)]() mutable { freed.clear(); });
  } catch (const std::system_error&) {
    // Freed here, when this frame ends.
  }
  return r;
}

bool CLogAnalyzer::EndPartsLog(const Part& part, bool endedEarly, PartBatch& batch) {
  if (!endedEarly && !part.lastOfLog) return true;
  // A log that ended early has no more to read in this batch.
  if (endedEarly) batch.endedLog = part.log;
  EndOfLog(part.log);
  return !part.checkChange || !ChangedSince(part.file, part.opened);
}

int CLogAnalyzer::RunBatch() {
  if (!m_parts || m_parts->count == 0) return kReadDone;
  PartBatch& batch = *m_parts;
  // A few small logs cost more in threads than they save.
  const bool sideBySide = batch.count >= 2 && batch.bytes >= 2 * batch.minPart;
  const int r = sideBySide ? ReadBatchSideBySide(batch) : ReadBatchInTurn(batch);
  if (r == kReadDone) batch.Clear();
  return r;
}

int CLogAnalyzer::ReadBatchInTurn(PartBatch& batch) {
  for (size_t k = 0; k < batch.count; ++k) {
    if (CancelRequested()) return kReadCancelled;
    Part& part = *batch.parts[k];
    if (part.log == batch.endedLog) continue;
    ReadStream(part.stream);
    // A part whose file ended before the part did proves that the log
    // shrank while it was read: no count of it can be trusted.
    if (part.stream.Failed()) return StreamFailed(part.log, part.stream);
    if (part.stream.EndedShortOfPart()) return LogChanged(part.log);
    m_logReplaced.Add(part.decoder.replaced());
    if (!EndPartsLog(part, part.stream.EndedEarly(), batch)) return LogChanged(part.log);
  }
  return kReadDone;
}

int CLogAnalyzer::ReadBatchSideBySide(PartBatch& batch) {
  const size_t n = batch.count;
  // Once the table is full, the parts are read against it from their
  // start, as the rest of a part that stopped at once.
  const bool full = m_posterCount >= m_maxPosters;
  const int limit = m_maxPosters < INT32_MAX ? m_maxPosters + 1 : m_maxPosters;
  for (size_t k = 0; k < n; ++k) {
    Part& part = *batch.parts[k];
    if (!part.tally.Reset(m_aliases, limit, m_time ? &m_time->request : nullptr,
                          m_time && m_time->tally.DaysGone()))
      return ReadFailed(part.log, ENOMEM);
    if (full) {
      part.tally.stopped = true;
      part.tally.stoppedAt = part.begin;
    }
  }
  const int hpTitleFirst = m_settings.HP_T_H;
  auto read = [&batch, hpTitleFirst, full](size_t k) {
    if (!full) batch.parts[k]->Read(hpTitleFirst);
  };
  // Each tally is booked as soon as it and those before it are read,
  // while the later parts may still be read; where a processor is left
  // over, this thread only books.
  const size_t threads = n < batch.threads ? n : batch.threads;
  const bool bookAside = static_cast<size_t>(ProcessorsAvailable()) > threads && !full;
  ThreadPool tallies(n, threads, read, !bookAside);
  // The parts' tallies in the order of the logs.
  for (size_t k = 0; k < n; ++k) {
    const int r = BookPartRead(batch, k, full, tallies);
    if (r != kReadDone) return r;
  }
  return kReadDone;
}

int CLogAnalyzer::BookPartRead(PartBatch& batch, size_t k, bool full, ThreadPool& tallies) {
  tallies.WaitFor(k);
  // The parts still being read end at their next read.
  if (CancelRequested()) return kReadCancelled;
  Part& part = *batch.parts[k];
  if (part.log == batch.endedLog) return kReadDone;
  if (part.stream.EndedShortOfPart()) return LogChanged(part.log);
  // The index sized once for what the first tally lets foresee, rather
  // than doubled and rebuilt again and again while the tallies are
  // booked: each of them may bring as many new IDs.
  if (k == 0 && !full && m_indexWholeTable) {
    const size_t foreseen =
        static_cast<size_t>(m_posterCount) + static_cast<size_t>(part.tally.count) * batch.count;
    if (2 * foreseen > m_posterIndex.size()) GrowPosterIndex(foreseen);
  }
  BookTally(part.tally);
  if (part.stream.Failed()) return StreamFailed(part.log, part.stream);
  if (m_time) {
    const int r = BookPartTimes(batch, k, tallies);
    if (r != kReadDone) return r;
  }
  bool ended;
  if (part.tally.stopped) {
    if (!part.rest && m_posterCount >= m_maxPosters) {
      // The rests start where the later tallies stopped.
      tallies.WaitAll();
      const int r = ReadRests(batch, k);
      if (r != kReadDone) return r;
    }
    if (part.rest) {
      BookRest(*part.rest);
      if (part.restStream.Failed()) return StreamFailed(part.log, part.restStream);
      if (m_time) BookRestTimes(part);
    } else {
      // Not reached while a tally may hold more IDs than the table; a
      // tally that found no memory to grow ends here: read the rest
      // here, against the table as it grows.
      errno = 0;
      if (!OpenPartText(part, true)) return ReadFailed(part.log, errno != 0 ? errno : ENOMEM);
      ReadStream(part.restStream);
      if (part.restStream.Failed()) return StreamFailed(part.log, part.restStream);
      if (part.restStream.EndedShortOfPart()) return LogChanged(part.log);
    }
    m_logReplaced.Add(part.restDecoder.replaced());
    ended = part.restStream.EndedEarly();
    // The rest read the bytes the tally did not count.
    const uint64_t got = part.counted.bytesRead.load();
    if (m_progress != nullptr && got < part.length) m_progress->AddBytesRead(part.length - got);
  } else {
    m_logReplaced.Add(part.decoder.replaced());
    ended = part.stream.EndedEarly();
  }
  return EndPartsLog(part, ended, batch) ? kReadDone : LogChanged(part.log);
}

// A converted part's text counts its places from the part's start, and
// the rest is found again by converting the part anew and passing over the
// text up to where the tally stopped; the rest's decoder then has seen,
// and counted, the whole part.
bool CLogAnalyzer::OpenPartText(Part& part, bool rest) {
  TextInputStream& text = rest ? part.restStream : part.stream;
  const uint64_t from = rest ? part.tally.stoppedAt : part.begin;
  // The rest is read from the part's own file: m_inFile may have moved on
  // to a later log.
  const LogEncoding readAs = LogReadAs(part.log);
  LogDecoder& decoder = rest ? part.restDecoder : part.decoder;
  if (readAs == LogEncoding::kCp932) {
    // The marks of every part's decoder are booked, and a part of a later
    // batch may have been that of a converted log: its decoder starts
    // anew, never read.
    if (decoder.replaced().count > 0) decoder.Attach(&text, LogEncoding::kUtf8);
    if (!text.OpenPart(rest ? part.stream : m_inFile, from, part.end)) return false;
    // A rest's bytes were counted as its part read them.
    if (rest) text.SetProgress(m_progress, false);
    return true;
  }
  if (!decoder.OpenPart(rest ? part.file : m_inFile, part.begin, part.end, readAs)) return false;
  // A tally that read no chunk stopped at the part's start: where the
  // table was full before the batch (which only a log before it in another
  // batch can fill), its stop is the raw offset part.begin, never read.
  if (rest) decoder.SkipText(part.tally.reading.chunks > 0 ? part.tally.stoppedAt : 0);
  text.OpenSource(&decoder);
  return true;
}

// The rests of the parts from `k` on whose tallies stopped, read side by
// side against the full table, to be booked with the tallies in the order
// of the logs.
int CLogAnalyzer::ReadRests(PartBatch& batch, size_t k) {
  // Every member is then found by the index alone.
  if (!m_indexWholeTable) IndexWholeTable();
  size_t rests[PartBatch::kMaxBatch];
  size_t restCount = 0;
  // The parts whose dates are read again, side by side with the rests.
  size_t again[PartBatch::kMaxBatch];
  size_t againCount = 0;
  const TimeRequest* dates = m_time ? &m_time->request : nullptr;
  for (size_t j = k; j < batch.count; ++j) {
    Part& part = *batch.parts[j];
    if (dates != nullptr && part.log != batch.endedLog && !part.again && NeedsDatesAgain(part)) {
      if (!OpenDatesAgain(part)) return ReadFailed(part.log, errno != 0 ? errno : ENOMEM);
      again[againCount++] = j;
    }
    if (!part.tally.stopped || part.log == batch.endedLog) continue;
    // The memory the tallies' reading took is given back before the rests
    // take theirs, here, where no other thread runs: what a part takes
    // while the rests are read is then about what it took before.
    part.stream.ReleaseBuffer();
    part.tally.ReleaseIndex();
    errno = 0;
    if (!OpenRest(part, true)) return ReadFailed(part.log, errno != 0 ? errno : ENOMEM);
    rests[restCount++] = j;
  }
  // The rests record their dropped IDs in the run's set, side by side.
  if (restCount > 0) m_droppedIds.Reserve();
  const int hpTitleFirst = m_settings.HP_T_H;
  RunSideBySide(restCount + againCount, batch.threads,
                [&batch, &rests, restCount, &again, hpTitleFirst](size_t i) {
                  if (i < restCount) {
                    batch.parts[rests[i]]->ReadRest(hpTitleFirst);
                  } else {
                    batch.parts[again[i - restCount]]->ReadAgain(hpTitleFirst);
                  }
                });
  for (size_t i = 0; i < restCount; ++i) {
    const Part& part = *batch.parts[rests[i]];
    if (part.restStream.EndedShortOfPart()) return LogChanged(part.log);
  }
  for (size_t i = 0; i < againCount; ++i) {
    const Part& part = *batch.parts[again[i]];
    if (part.again->stream.EndedShortOfPart()) return LogChanged(part.log);
  }
  // A part that ended early (at a 1A) drops the later parts of its log,
  // whose rests were read all the same: the IDs that only they dropped
  // must not count. So rare that the set then forgets what the rests
  // recorded, and the rests that are booked are read again in turn.
  bool dropsRests = false;
  int endedLog = -1;
  for (size_t j = k; j < batch.count && !dropsRests; ++j) {
    const Part& part = *batch.parts[j];
    if (part.log == batch.endedLog) continue;
    if (part.log == endedLog && part.rest) dropsRests = true;
    const bool ended = part.rest ? part.restStream.EndedEarly() : part.stream.EndedEarly();
    if (ended) endedLog = part.log;
  }
  if (!dropsRests) return kReadDone;
  m_droppedIds.ForgetShared();
  endedLog = -1;
  for (size_t j = k; j < batch.count; ++j) {
    Part& part = *batch.parts[j];
    if (part.log == batch.endedLog || part.log == endedLog) continue;
    if (part.rest) {
      errno = 0;
      if (!OpenRest(part, false)) return ReadFailed(part.log, errno != 0 ? errno : ENOMEM);
      part.ReadRest(hpTitleFirst);
      if (part.restStream.EndedShortOfPart()) return LogChanged(part.log);
    }
    const bool ended = part.rest ? part.restStream.EndedEarly() : part.stream.EndedEarly();
    if (ended) endedLog = part.log;
  }
  return kReadDone;
}

bool CLogAnalyzer::OpenRest(Part& part, bool shared) {
  part.rest.reset(new (std::nothrow)
                      SlotTally(this, &LookUpFullTable, m_posterCount, m_aliases, &m_droppedIds,
                                shared, m_time ? &m_time->request : nullptr));
  if (!part.rest || !part.rest->sums || !part.rest->seen) return false;
  return OpenPartText(part, true);
}

int CLogAnalyzer::LookUpFullTable(const void* engine, const char* id) {
  return static_cast<const CLogAnalyzer*>(engine)->FindHeaderPoster(id);
}

void CLogAnalyzer::BookTally(const PartTally& t) {
  if (m_time) m_time->tableSlotOf.assign(static_cast<size_t>(t.count), -1);
  m_msg.lines = SaturatingAdd(m_msg.lines, t.leadLines);
  m_msg.bytes = SaturatingAdd(m_msg.bytes, t.leadBytes);
  m_excludedMessages += t.excluded;
  t.reading.AddTo(&m_summary);
  if (!t.sawHeader) return;
  if (!m_summary.sawHeader) NoteFirstHeader();
  if (m_msg.poster != -1) EndMessage(m_msg.poster);
  int openSlot = -1;
  // A large table's index and records are far larger than the caches:
  // look ahead, so that the misses of the lookups overlap. Further ahead
  // is slower: the fetches then crowd out each other.
  const int kAhead = 8;
  for (int j = 0; j < t.count; ++j) {
    // The tally was written on another processor: its records, read in
    // order, are fetched further ahead still.
    if (j + 8 * kAhead < t.count) __builtin_prefetch(&t.posters[j + 8 * kAhead]);
    if (j + 2 * kAhead < t.count) m_posterIndex.Prefetch(t.posters[j + 2 * kAhead].id);
    if (j + kAhead < t.count) {
      const int32_t entry = m_posterIndex.AtHome(t.posters[j + kAhead].id).slotPlusOne;
      if (entry > 0 && entry <= m_posterCount) {
        // A record may lie across two cache lines; the booking writes both.
        const char* r = reinterpret_cast<const char*>(&m_posters[entry - 1]);
        __builtin_prefetch(r, 1);
        __builtin_prefetch(r + sizeof(PosterRecord) - 1, 1);
      }
    }
    const PartTally::Poster& p = t.posters[j];
    char id[9];
    std::memcpy(id, &p.id, 8);
    id[8] = '\0';
    int slot = FindOrAddHeaderPoster(id, p.handle);
    if (j == t.open) openSlot = slot;
    if (m_time) m_time->tableSlotOf[static_cast<size_t>(j)] = slot;
    if (slot >= 0) {
      BookCounts(slot, p.times, p.bytes, p.lines);
    } else {
      // Its headers: every finished message, and the one still open.
      NoteDroppedPoster(id, static_cast<int64_t>(p.times) + (j == t.open ? 1 : 0));
    }
  }
  m_msg.poster = openSlot;
  m_msg.when = t.openWhen;
  m_msg.lines = Saturate32(t.openLines);
  m_msg.bytes = Saturate32(t.openBytes);
}

void CLogAnalyzer::BookRest(const SlotTally& t) {
  m_msg.lines = SaturatingAdd(m_msg.lines, t.leadLines);
  m_msg.bytes = SaturatingAdd(m_msg.bytes, t.leadBytes);
  m_excludedMessages += t.excluded;
  t.reading.AddTo(&m_summary);
  m_summary.messagesDropped += t.droppedMessages;
  m_summary.postersDropped += t.droppedNew;
  if (!t.sawHeader) return;
  if (!m_summary.sawHeader) NoteFirstHeader();
  if (m_msg.poster != -1) EndMessage(m_msg.poster);
  for (int slot = 0; slot < m_posterCount; ++slot) {
    if (!t.seen[slot]) continue;
    const PartSums& s = t.sums[slot];
    std::memcpy(m_posters[slot].handle, s.handle, sizeof m_posters[slot].handle);
    BookCounts(slot, s.times, s.bytes, s.lines);
  }
  m_msg.poster = t.open;
  m_msg.when = t.openWhen;
  m_msg.lines = Saturate32(t.openLines);
  m_msg.bytes = Saturate32(t.openBytes);
}

// A part's dates are booked after its tally and before the message open
// at its end, so that the tally's messages and periods come in log order.
// Where the booking dropped a poster, the table is full and its members
// final: the part, and every later one of the batch that the booking
// would drop a poster of, is read once more for its dates alone against
// the table, as the rests of stopped parts are, and side by side with
// them; the messages of the posters dropped then count nowhere, as in
// one stream. The counts of the part are the tally's and the rest's.
int CLogAnalyzer::BookPartTimes(PartBatch& batch, size_t k, ThreadPool& tallies) {
  Part& part = *batch.parts[k];
  m_time->passed.Add(part.tally.passed);
  const std::vector<int32_t>& slots = m_time->tableSlotOf;
  bool dropped = false;
  for (int j = 0; j < part.tally.count && !dropped; ++j)
    dropped = slots[static_cast<size_t>(j)] < 0;
  if (dropped && !part.again) {
    tallies.WaitAll();
    const int r = ReadRests(batch, k);
    if (r != kReadDone) return r;
  }
  if (part.again) {
    if (part.again->stream.Failed()) return StreamFailed(part.log, part.again->stream);
    m_time->tally.AppendLater(part.again->tally->time, nullptr);
  } else {
    // Every poster of the tally has its table slot.
    m_time->tally.AppendLater(part.tally.time, slots.data());
  }
  return kReadDone;
}

void CLogAnalyzer::BookRestTimes(const Part& part) {
  m_time->passed.Add(part.rest->passed);
  // Read again whole, the part's dates are booked with its tally.
  if (!part.again || part.again->toStop) m_time->tally.AppendLater(part.rest->time, nullptr);
}

bool CLogAnalyzer::NeedsDatesAgain(const Part& part) const {
  const PartTally& t = part.tally;
  for (int j = 0; j < t.count; ++j) {
    char id[9];
    std::memcpy(id, &t.posters[j].id, 8);
    id[8] = '\0';
    if (FindHeaderPoster(id) < 0) return true;
  }
  return false;
}

// As the rest's stream is opened, from the part's start.
bool CLogAnalyzer::OpenDatesAgain(Part& part) {
  // Its dropped IDs were counted by the part's own reading.
  SlotTally* tally = new (std::nothrow)
      SlotTally(this, &LookUpFullTable, m_posterCount, m_aliases, nullptr, false, &m_time->request);
  if (tally == nullptr) return false;
  part.again.reset(new (std::nothrow) Part::DatesAgain(tally));
  if (!part.again) {
    delete tally;
    return false;
  }
  if (!tally->sums || !tally->seen) return false;
  Part::DatesAgain& again = *part.again;
  const LogEncoding readAs = LogReadAs(part.log);
  // A CP932 part's stop is a file offset, where its stream may end; a
  // converted part's is one in its text, so it is read whole.
  if (readAs == LogEncoding::kCp932) {
    again.toStop = part.tally.stopped;
    if (!again.stream.OpenPart(part.stream, part.begin,
                               again.toStop ? part.tally.stoppedAt : part.end))
      return false;
    // Its bytes were counted as the part read them.
    again.stream.SetProgress(m_progress, false);
    return true;
  }
  if (!again.decoder.OpenPart(part.file, part.begin, part.end, readAs)) return false;
  again.stream.OpenSource(&again.decoder);
  return true;
}
