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
// - A 1A, the file's end or a read error inside a part ends the input
//   there: the parts after it are dropped.
// A part with more IDs than its table holds (twice the poster table) is
// read again, and the log on from there, in one stream.
#if defined(__linux__)
#include <sched.h>
#endif

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "engine/log_analyzer.h"
#include "engine/reading_loop.h"

namespace {

const int kMaxParts = 8;
// A log shorter than two parts of this size is read in one stream: the
// threads would cost more than they save.
const uint64_t kDefaultMinPartBytes = 4u << 20;
// How far from its planned place the cut between two parts is searched.
const size_t kCutWindow = 16 * 1024;

int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

// A message's body count as EndMessage books it: saturated, then one less.
int64_t Booked(int64_t count) { return BookedCount(Clamp32(count)); }

// The fixed bytes of the numbered layout, which no other chunk needs.
bool LooksNumbered(const char* chunk) {
  for (int i = 0; i <= 10; ++i) {
    if (i == 5 ? chunk[i] != '/' : !IsDigit(chunk[i])) return false;
  }
  return true;
}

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

// One part's posters in order of their first appearance, with their sums.
struct PartTally {
  struct Poster {
    uint64_t id;  // the header's 8 ID bytes
    char handle[17];
    int64_t times, bytes, lines;
  };

  // Chunks before the part's first header.
  int64_t leadLines = 0, leadBytes = 0;
  bool sawHeader = false;
  // More IDs than the tally holds: it is incomplete. It has room for
  // twice the poster table, so that a log of a few more posters than the
  // table takes still reads in parts.
  static constexpr int kSlots = 2 * kPosterSlots;
  bool overflow = false;
  // The message open at the part's end: its poster and its body so far.
  int open = -1;
  int64_t openLines = 0, openBytes = 0;
  int count = 0;
  Poster posters[kSlots];
  // Slot + 1 by hash of the ID, 0 where free.
  static constexpr int kIndexSize = 16384;
  static_assert((kIndexSize & (kIndexSize - 1)) == 0 && kIndexSize >= 4 * kSlots,
                "the index is a power of two, at most a quarter full");
  int16_t index[kIndexSize] = {};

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

  void Header(const char* id, const char* handle, HeaderLayout layout, size_t length) {
    reading.Header(layout, length);
    if (open >= 0) {
      Poster& p = posters[open];
      ++p.times;
      p.bytes += Booked(openBytes);
      p.lines += Booked(openLines);
    }
    sawHeader = true;
    openLines = openBytes = 0;
    open = Find(id);
    if (open >= 0) std::memcpy(posters[open].handle, handle, sizeof posters[open].handle);
  }

  int Find(const char* id) {
    uint64_t key;
    std::memcpy(&key, id, 8);
    const uint32_t mask = kIndexSize - 1;
    uint32_t h = IdHash(key) & mask;
    for (; index[h] != 0; h = (h + 1) & mask) {
      if (posters[index[h] - 1].id == key) return index[h] - 1;
    }
    if (count >= kSlots) {
      overflow = true;
      return -1;
    }
    Poster& p = posters[count];
    p.id = key;
    p.times = p.bytes = p.lines = 0;
    index[h] = static_cast<int16_t>(++count);
    return count - 1;
  }
};

struct Part {
  uint64_t begin = 0, end = 0;
  TextInputStream stream;
  char line[kLineBufferSize + 15] = {};
  PartTally tally;

  void Read(int hpTitleFirst) { ScanChunks(stream, line, hpTitleFirst, tally); }
};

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
      last = length >= 40 && LooksNumbered(raw + s + off);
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
  int n = 1;
  begins[0] = 0;
  {
    char window[kCutWindow];
    for (int i = 1; i < parts; ++i) {
      uint64_t planned = size / static_cast<uint64_t>(parts) * static_cast<uint64_t>(i);
      if (planned <= begins[n - 1]) continue;
      long got = m_inFile.ReadRawAt(window, sizeof window, planned - 1);
      if (got <= 0) break;
      size_t cut = FindSafeCut(window, static_cast<size_t>(got));
      if (cut == static_cast<size_t>(got)) continue;
      uint64_t begin = planned - 1 + cut;
      if (begin >= size) break;
      begins[n++] = begin;
    }
  }
  if (n < 2) return kReadInOneStream;

  std::unique_ptr<Part[]> work(new (std::nothrow) Part[n]);
  if (!work) return kReadInOneStream;
  for (int k = 0; k < n; ++k) {
    work[k].begin = begins[k];
    work[k].end = k + 1 < n ? begins[k + 1] : TextInputStream::kToEnd;
    if (!work[k].stream.OpenPart(m_inFile, work[k].begin, work[k].end)) return kReadInOneStream;
  }

  // The first part on this thread, the others each on one of their own; a
  // part whose thread cannot be started is read here afterwards.
  const int hpTitleFirst = m_settings.HP_T_H;
  std::thread helpers[kMaxParts];
  for (int k = 1; k < n; ++k) {
    try {
      Part* part = &work[k];
      helpers[k] = std::thread([part, hpTitleFirst] { part->Read(hpTitleFirst); });
    } catch (const std::system_error&) {
    }
  }
  work[0].Read(hpTitleFirst);
  for (int k = 1; k < n; ++k) {
    if (helpers[k].joinable()) {
      helpers[k].join();
    } else {
      work[k].Read(hpTitleFirst);
    }
  }

  // The parts' tallies in the order of the log.
  for (int k = 0; k < n; ++k) {
    Part& part = work[k];
    const PartTally& t = part.tally;
    if (t.overflow) {
      // Too many IDs for a tally: on from this part in one stream.
      if (!part.stream.OpenPart(m_inFile, part.begin, TextInputStream::kToEnd)) return kReadFailed;
      ReadStream(part.stream, current);
      return part.stream.Failed() ? kReadFailed : kReadDone;
    }
    m_msgLines = AddCount(m_msgLines, t.leadLines);
    m_msgBytes = AddCount(m_msgBytes, t.leadBytes);
    t.reading.AddTo(&m_summary);
    if (t.sawHeader) {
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
          BookCounts(slot, Clamp32(p.times), Clamp32(p.bytes), Clamp32(p.lines));
        } else {
          // Its headers: every finished message, and the one still open.
          NoteDroppedPoster(id, p.times + (j == t.open ? 1 : 0));
        }
      }
      *current = openSlot;
      m_msgLines = Clamp32(t.openLines);
      m_msgBytes = Clamp32(t.openBytes);
    }
    if (part.stream.Failed()) return kReadFailed;
    if (part.stream.EndedEarly()) break;
  }
  return kReadDone;
}
