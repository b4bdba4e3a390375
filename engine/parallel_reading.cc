// Reading a large log in parts on several threads. Each part is read by a
// stream of its own into a small table of its own; the parts' tables are
// then booked into the poster table in the order of the log, so the table,
// its order and every count come out as the one stream gives them.
//
// Why this holds:
// - A part starts at a line start whose two chunks before it can be no
//   numbered header (FindSafeCut), so its first chunk is tested as a header
//   in the one stream too, and the chunking from a line start is the same.
// - The body before a part's first header belongs to the message open at
//   the end of the part before.
// - Membership in the poster table is settled at an ID's first appearance
//   and never changes, so booking a part's IDs in order of their first
//   appearance in it, each with its sums, adds and drops the same IDs.
// - Counts only add and saturate at the 32-bit limit, so a sum booked at
//   once saturates where the single messages would.
// - A 1A or a read error inside a part ends the input there: the parts
//   after it are dropped. The file's end inside a part means that the log
//   shrank while it was read, and the reading fails.
// A part with more IDs than its tally holds stops at the header of the
// first ID that finds no room. A tally holds more IDs than the poster
// table, so once it has been booked the table is full and its members are
// final: the rest of every part that stopped is then read side by side
// once more, from that header on, against the table as it stands, each
// into sums by table slot, and booked in the order of the log.
#if defined(__linux__)
#include <sched.h>
#endif

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "engine/log_analyzer.h"
#include "engine/log_decoder.h"
#include "engine/reading_loop.h"
#include "engine/run_summary.h"

namespace {

const int kMaxParts = 8;
// A log shorter than two parts of this size is read in one stream: the
// threads would cost more than they save.
const uint64_t kDefaultMinPartBytes = 4u << 20;
// How far from its planned place the cut between two parts is searched.
const size_t kCutWindow = 16 * 1024;

// A message's body count as EndMessage books it: saturated, then one less.
int64_t Booked(int64_t count) { return BookedCount(Saturate32(count)); }

// The processors this process may run on, which may be fewer than the
// machine has.
int ProcessorsAvailable() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace

// Where a message's body goes while a part is read: before the part's
// first header it belongs to the message open before the part.
struct OpenMessage {
  int64_t leadLines = 0, leadBytes = 0;  // chunks before the first header
  bool sawHeader = false;
  int open = -1;  // the message open at the end: its poster, -1 for none
  int64_t openLines = 0, openBytes = 0;

  // What the run's summary takes from the part.
  ReadingTally reading;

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

// A poster's sums over a part.
struct PartSums {
  char handle[17];  // of the poster's latest message in the part
  int64_t times, bytes, lines;

  void Add(int64_t bodyBytes, int64_t bodyLines) {
    ++times;
    bytes += Booked(bodyBytes);
    lines += Booked(bodyLines);
  }
};

// One part's posters in order of their first appearance, with their sums.
struct PartTally : OpenMessage {
  struct Poster : PartSums {
    uint64_t id;  // the header's 8 ID bytes
  };

  // More IDs than the poster table holds, so that a tally that runs out
  // of room has filled the table when it is booked.
  static constexpr int kSlots = 2 * kPosterSlots;
  // Set when a header's ID found no room: the part was read up to that
  // header's chunk, which starts at `stoppedAt` in the file.
  bool stopped = false;
  uint64_t stoppedAt = 0;
  int count = 0;
  Poster posters[kSlots];
  // Slot + 1 by hash of the ID, 0 where free.
  static constexpr int kIndexSize = 16384;
  static_assert((kIndexSize & (kIndexSize - 1)) == 0 && kIndexSize >= 4 * kSlots,
                "the index is a power of two, at most a quarter full");
  int16_t index[kIndexSize] = {};

  bool Header(const char* id, const char* handle, HeaderLayout layout, size_t length) {
    if (open >= 0) posters[open].Add(openBytes, openLines);
    open = -1;
    openLines = openBytes = 0;
    const int slot = Find(id);
    if (slot < 0) {
      // The rest, read again from this header, counts it.
      stopped = true;
      return false;
    }
    reading.Header(layout, length);
    sawHeader = true;
    open = slot;
    std::memcpy(posters[open].handle, handle, sizeof posters[open].handle);
    return true;
  }

  int Find(const char* id) {
    uint64_t key;
    std::memcpy(&key, id, 8);
    const uint32_t mask = kIndexSize - 1;
    uint32_t h = IdHash(key) & mask;
    for (; index[h] != 0; h = (h + 1) & mask) {
      if (posters[index[h] - 1].id == key) return index[h] - 1;
    }
    if (count >= kSlots) return -1;
    Poster& p = posters[count];
    p.id = key;
    p.times = p.bytes = p.lines = 0;
    index[h] = static_cast<int16_t>(++count);
    return count - 1;
  }
};

// The rest of a part read against a full poster table, whose members no
// longer change: sums by table slot, in no order but the slots'.
struct SlotTally : OpenMessage {
  using LookUp = int (*)(const void* engine, const char* id);
  SlotTally(const void* engine, LookUp lookUp, int slots)
      : engine_(engine),
        lookUp_(lookUp),
        sumsStore(new (std::nothrow) PartSums[static_cast<size_t>(slots)]),
        seenStore(new (std::nothrow) bool[static_cast<size_t>(slots)]()),
        sums(sumsStore.get()),
        seen(seenStore.get()) {}

  bool Header(const char* id, const char* handle, HeaderLayout layout, size_t length) {
    reading.Header(layout, length);
    if (open >= 0) sums[open].Add(openBytes, openLines);
    sawHeader = true;
    openLines = openBytes = 0;
    // An ID the table does not hold is dropped, with its message.
    open = lookUp_(engine_, id);
    if (open < 0) {
      ++droppedMessages;
      dropped.Add(id);
    } else {
      if (!seen[open]) {
        seen[open] = true;
        sums[open].times = sums[open].bytes = sums[open].lines = 0;
      }
      std::memcpy(sums[open].handle, handle, sizeof sums[open].handle);
    }
    return true;
  }

  const void* engine_;
  LookUp lookUp_;
  std::unique_ptr<PartSums[]> sumsStore;
  std::unique_ptr<bool[]> seenStore;
  PartSums* sums;  // by table slot
  bool* seen;      // whether the slot has a message here
  // The messages of IDs the table does not hold, and those IDs, as far as
  // a small set keeps them apart.
  int64_t droppedMessages = 0;
  DroppedIdSet dropped{kRestDroppedIds};
  static constexpr int kRestDroppedIds = 8192;
};

struct Part {
  uint64_t begin = 0, end = 0;
  TextInputStream stream;
  char line[kChunkBufferSize] = {};
  PartTally tally;
  // The rest of the part after its tally stopped, once it has been read.
  std::unique_ptr<SlotTally> rest;
  TextInputStream restStream;
  // What the two streams read when the log is converted to CP932.
  LogDecoder decoder;
  LogDecoder restDecoder;

  void Read(int hpTitleFirst) { ScanChunks(stream, line, hpTitleFirst, tally, &tally.stoppedAt); }
  void ReadRest(int hpTitleFirst) { ScanChunks(restStream, line, hpTitleFirst, *rest); }
};

namespace {

// Runs job(k) for k from 0 to n - 1 side by side: the first on this
// thread, the others each on one of their own; a job whose thread cannot
// be started runs here afterwards.
template <class Job>
void RunSideBySide(size_t n, const Job& job) {
  std::thread helpers[kMaxParts];
  for (size_t k = 1; k < n; ++k) {
    try {
      helpers[k] = std::thread([&job, k] { job(k); });
    } catch (const std::system_error&) {
    }
  }
  if (n > 0) job(0);
  for (size_t k = 1; k < n; ++k) {
    if (helpers[k].joinable()) {
      helpers[k].join();
    } else {
      job(k);
    }
  }
}

}  // namespace

size_t FindSafeCut(const char* raw, size_t size) {
  const void* lf = std::memchr(raw, '\n', size);
  if (lf == nullptr) return size;
  size_t s = static_cast<size_t>(static_cast<const char*>(lf) - raw) + 1;
  // Whether the last and the second last chunk seen may be numbered
  // headers, and how many chunks were seen: the line the search started in
  // is cut in chunks from a start not known here, so it does not count.
  bool last = false, secondLast = false;
  int seen = 0;
  const size_t max = kLineBufferSize - 1;
  while (s < size) {
    const void* next = std::memchr(raw + s, '\n', size - s);
    if (next == nullptr) return size;
    size_t e = static_cast<size_t>(static_cast<const char*>(next) - raw);
    // The line's text: a CR right before the LF is dropped.
    size_t text = e - s + 1;
    if (e > s && raw[e - 1] == '\r') --text;
    for (size_t off = 0; off < text; off += max) {
      size_t length = text - off < max ? text - off : max;
      secondLast = last;
      // The test stops at the first byte that fails, so it never reads
      // past the line's LF.
      last = HasNumberedFixedBytes(raw + s + off, length);
      ++seen;
    }
    s = e + 1;
    if (seen >= 2 && !last && !secondLast) return s;
  }
  return size;
}

void CLogAnalyzer::SetReadingThreads(int threads, uint64_t minPartBytes) {
  m_readingThreads = threads;
  m_minPartBytes = minPartBytes;
}

int CLogAnalyzer::ReadInParts(int* current) {
  uint64_t size;
  if (!m_inFile.RegularFileSize(&size)) return kReadInOneStream;
  int threads = m_readingThreads > 0 ? m_readingThreads : ProcessorsAvailable();
  if (threads > kMaxParts) threads = kMaxParts;
  const uint64_t minPart = m_minPartBytes > 0 ? m_minPartBytes : kDefaultMinPartBytes;
  uint64_t wanted = size / minPart;
  int parts = wanted < static_cast<uint64_t>(threads) ? static_cast<int>(wanted) : threads;
  if (parts < 2) return kReadInOneStream;

  // Where the parts begin: near equal shares, each moved on to a safe cut.
  uint64_t begins[kMaxParts];
  size_t n = 1;
  begins[0] = 0;
  {
    char window[kCutWindow];
    // A converted log is cut where its CP932 text may be cut.
    char converted[2 * kCutWindow + 1];
    for (int i = 1; i < parts; ++i) {
      uint64_t planned = size / static_cast<uint64_t>(parts) * static_cast<uint64_t>(i);
      if (planned <= begins[n - 1]) continue;
      long got = m_inFile.ReadRawAt(window, sizeof window, planned - 1);
      if (got <= 0) break;
      size_t cut = m_logReadAs == LogEncoding::kCp932
                       ? FindSafeCut(window, static_cast<size_t>(got))
                       : FindSafeCutConverted(m_logReadAs, window, static_cast<size_t>(got),
                                              converted, sizeof converted);
      if (cut == static_cast<size_t>(got)) continue;
      uint64_t begin = planned - 1 + cut;
      if (begin >= size) break;
      begins[n++] = begin;
    }
  }
  if (n < 2) return kReadInOneStream;

  std::unique_ptr<Part[]> work(new (std::nothrow) Part[n]);
  if (!work) return kReadInOneStream;
  for (size_t k = 0; k < n; ++k) {
    work[k].begin = begins[k];
    work[k].end = k + 1 < n ? begins[k + 1] : TextInputStream::kToEnd;
    if (!OpenPartText(work[k], false)) return kReadInOneStream;
  }

  const int hpTitleFirst = m_settings.HP_T_H;
  RunSideBySide(n, [&work, hpTitleFirst](size_t k) { work[k].Read(hpTitleFirst); });

  // A part whose file ended before the part did proves that the log
  // shrank while it was read: no count of it can be trusted.
  for (size_t k = 0; k < n; ++k) {
    if (work[k].stream.EndedShortOfPart()) return kReadFailed;
  }

  // The parts' tallies in the order of the log.
  for (size_t k = 0; k < n; ++k) {
    Part& part = work[k];
    BookTally(part.tally, current);
    if (part.stream.Failed()) return kReadFailed;
    if (part.tally.stopped) {
      if (m_posterCount >= kPosterSlots) return ReadRestsAgainstFullTable(work.get(), k, n, current);
      // Not reached while a tally holds more IDs than the table: read the
      // rest here, against the table as it grows.
      if (!OpenPartText(part, true)) return kReadFailed;
      ReadStream(part.restStream, current);
      if (part.restStream.Failed() || part.restStream.EndedShortOfPart()) return kReadFailed;
      m_logReplaced.Add(part.restDecoder.replaced());
      if (part.restStream.EndedEarly()) break;
      continue;
    }
    m_logReplaced.Add(part.decoder.replaced());
    if (part.stream.EndedEarly()) break;
  }
  return kReadDone;
}

// A converted part's text counts its places from the part's start, and
// the rest is found again by converting the part anew and passing over the
// text up to where the tally stopped; the rest's decoder then has seen,
// and counted, the whole part.
bool CLogAnalyzer::OpenPartText(Part& part, bool rest) {
  TextInputStream& text = rest ? part.restStream : part.stream;
  const uint64_t from = rest ? part.tally.stoppedAt : part.begin;
  if (m_logReadAs == LogEncoding::kCp932) return text.OpenPart(m_inFile, from, part.end);
  LogDecoder& decoder = rest ? part.restDecoder : part.decoder;
  if (!decoder.OpenPart(m_inFile, part.begin, part.end, m_logReadAs)) return false;
  if (rest) decoder.SkipText(part.tally.stoppedAt);
  text.OpenSource(&decoder);
  return true;
}

// The rests of the parts from `k` on whose tallies stopped, read side by
// side against the full table, then booked with the tallies in the order
// of the log.
int CLogAnalyzer::ReadRestsAgainstFullTable(Part* work, size_t k, size_t n, int* current) {
  // Every member is then found by the index alone.
  IndexWholeTable();
  size_t rests[kMaxParts];
  size_t restCount = 0;
  for (size_t j = k; j < n; ++j) {
    Part& part = work[j];
    if (!part.tally.stopped) continue;
    part.rest.reset(new (std::nothrow) SlotTally(this, &LookUpFullTable, m_posterCount));
    if (!part.rest || part.rest->sums == nullptr || part.rest->seen == nullptr) return kReadFailed;
    if (!OpenPartText(part, true)) return kReadFailed;
    rests[restCount++] = j;
  }
  const int hpTitleFirst = m_settings.HP_T_H;
  RunSideBySide(restCount,
                [work, &rests, hpTitleFirst](size_t i) { work[rests[i]].ReadRest(hpTitleFirst); });
  for (size_t i = 0; i < restCount; ++i) {
    if (work[rests[i]].restStream.EndedShortOfPart()) return kReadFailed;
  }

  for (size_t j = k; j < n; ++j) {
    Part& part = work[j];
    if (j > k) {
      BookTally(part.tally, current);
      if (part.stream.Failed()) return kReadFailed;
    }
    if (part.tally.stopped) {
      BookRest(*part.rest, current);
      if (part.restStream.Failed()) return kReadFailed;
      m_logReplaced.Add(part.restDecoder.replaced());
      if (part.restStream.EndedEarly()) break;
    } else {
      m_logReplaced.Add(part.decoder.replaced());
      if (part.stream.EndedEarly()) break;
    }
  }
  return kReadDone;
}

int CLogAnalyzer::LookUpFullTable(const void* engine, const char* id) {
  return static_cast<const CLogAnalyzer*>(engine)->FindHeaderPoster(id);
}

void CLogAnalyzer::BookTally(const PartTally& t, int* current) {
  m_msgLines = SaturatingAdd(m_msgLines, t.leadLines);
  m_msgBytes = SaturatingAdd(m_msgBytes, t.leadBytes);
  t.reading.AddTo(&m_summary);
  if (!t.sawHeader) return;
  if (!m_summary.sawHeader) NoteFirstHeader();
  if (*current != -1) EndMessage(*current);
  int openSlot = -1;
  for (int j = 0; j < t.count; ++j) {
    const PartTally::Poster& p = t.posters[j];
    char id[9];
    std::memcpy(id, &p.id, 8);
    id[8] = '\0';
    int slot = FindOrAddHeaderPoster(id, p.handle);
    if (j == t.open) openSlot = slot;
    if (slot >= 0) {
      BookCounts(slot, Saturate32(p.times), Saturate32(p.bytes), Saturate32(p.lines));
    } else {
      // Its headers: every finished message, and the one still open.
      NoteDroppedPoster(id, p.times + (j == t.open ? 1 : 0));
    }
  }
  *current = openSlot;
  m_msgLines = Saturate32(t.openLines);
  m_msgBytes = Saturate32(t.openBytes);
}

void CLogAnalyzer::BookRest(const SlotTally& t, int* current) {
  m_msgLines = SaturatingAdd(m_msgLines, t.leadLines);
  m_msgBytes = SaturatingAdd(m_msgBytes, t.leadBytes);
  t.reading.AddTo(&m_summary);
  m_summary.messagesDropped += t.droppedMessages;
  t.dropped.ForEach([this](const char* id) {
    if (m_droppedIds.Add(id)) ++m_summary.postersDropped;
  });
  if (t.dropped.Saturated()) m_droppedIds.MarkSaturated();
  if (!t.sawHeader) return;
  if (!m_summary.sawHeader) NoteFirstHeader();
  if (*current != -1) EndMessage(*current);
  for (int slot = 0; slot < m_posterCount; ++slot) {
    if (!t.seen[slot]) continue;
    const PartSums& s = t.sums[slot];
    std::memcpy(m_posters[slot].handle, s.handle, sizeof m_posters[slot].handle);
    BookCounts(slot, Saturate32(s.times), Saturate32(s.bytes), Saturate32(s.lines));
  }
  *current = t.open;
  m_msgLines = Saturate32(t.openLines);
  m_msgBytes = Saturate32(t.openBytes);
}
