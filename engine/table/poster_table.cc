// The poster table: lookup by ID, booking of finished messages, ranking.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/digit_and_sum.h"
#include "engine/reading/reading_loop.h"
#include "engine/run/log_analyzer.h"

namespace {

// Tables larger than this are ranked by radix sort, smaller ones by
// comparisons.
const int kRadixFrom = 8192;

// Fetches a record, which may lie across two cache lines.
inline void PrefetchRecord(const PosterRecord* r) {
  const char* p = reinterpret_cast<const char*>(r);
  __builtin_prefetch(p, 1);
  __builtin_prefetch(p + sizeof(PosterRecord) - 1, 1);
}

// Puts in slot i the record of slot from(i), for every i below n, by
// following each cycle of that permutation with one record in hand,
// marking slots done (from(j) = j) as it goes. A large table is far
// larger than the caches: the records a cycle takes next are fetched a
// few steps ahead along it.
template <class From>
void FollowCycles(PosterRecord* posters, int n, From from) {
  const int kAhead = 8;
  for (int i = 0; i < n; ++i) {
    if (from(static_cast<uint32_t>(i)) == static_cast<uint32_t>(i)) continue;
    const PosterRecord held = posters[i];
    const uint32_t start = static_cast<uint32_t>(i);
    uint32_t j = start;
    // `ahead` runs kAhead steps in front of j along the cycle, until the
    // cycle closes.
    uint32_t ahead = start;
    bool aheadClosed = false;
    for (int a = 0; a < kAhead && !aheadClosed; ++a) {
      ahead = from(ahead);
      aheadClosed = ahead == start;
      if (!aheadClosed) PrefetchRecord(&posters[ahead]);
    }
    for (;;) {
      const uint32_t k = from(j);
      from(j) = j;
      if (k == start) {
        posters[j] = held;
        break;
      }
      if (!aheadClosed) {
        ahead = from(ahead);
        aheadClosed = ahead == start;
        if (!aheadClosed) PrefetchRecord(&posters[ahead]);
      }
      posters[j] = posters[k];
      j = k;
    }
  }
}

}  // namespace

// Sorts by key, descending, keeping the order of equal keys: stable
// counting sorts by 11 bits at a time, from the key's lowest bits to its
// highest, on the complements so that ascending digits give descending
// order. The counts of every digit are taken in one pass, and a digit that
// is the same in every entry is passed over. `scratch` holds as many
// entries.
void CLogAnalyzer::RadixSortRanking(RankEntry* entries, RankEntry* scratch, size_t n) {
  const int kBits = 11;
  const int kPasses = 6;  // 64 bits
  const uint32_t kDigits = 1u << kBits;
  auto digit = [](uint64_t key, int pass) -> uint32_t {
    return static_cast<uint32_t>(~key >> (kBits * pass)) & (kDigits - 1);
  };
  std::vector<size_t> counts(kPasses * kDigits, 0);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t key = entries[i].key;
    for (int pass = 0; pass < kPasses; ++pass)
      ++counts[static_cast<size_t>(pass) * kDigits + digit(key, pass)];
  }
  RankEntry* from = entries;
  RankEntry* to = scratch;
  for (int pass = 0; pass < kPasses; ++pass) {
    size_t* c = &counts[static_cast<size_t>(pass) * kDigits];
    if (c[digit(from[0].key, pass)] == n) continue;
    size_t sum = 0;
    for (uint32_t d = 0; d < kDigits; ++d) {
      const size_t k = c[d];
      c[d] = sum;
      sum += k;
    }
    for (size_t i = 0; i < n; ++i) to[c[digit(from[i].key, pass)]++] = from[i];
    RankEntry* t = from;
    from = to;
    to = t;
  }
  if (from != entries) std::memcpy(entries, from, n * sizeof entries[0]);
}

uint32_t CLogAnalyzer::PosterIndexAt(uint64_t key) const {
  // An entry is only a hint: the slot it names may be gone, or hold
  // another ID since the table was sorted or set from outside.
  return m_posterIndex.Find(key, [this, key](IdSlotEntry e) {
    const int i = e.slotPlusOne - 1;
    return i < m_posterCount && HoldsKey(m_posters[i], key);
  });
}

int CLogAnalyzer::FindOrAddPoster(const char* id, const char* handle) {
  size_t length = 0;
  while (length < 9 && id[length] != '\0') ++length;
  // No record holds an ID of more than 8 bytes; such an ID skips the index.
  const bool indexed = length <= 8;
  const uint64_t key = IdKey(id, indexed ? length : 8);
  uint32_t at = 0;
  int index = -1;
  if (indexed) {
    at = PosterIndexAt(key);
    if (!m_posterIndex[at].Free()) index = m_posterIndex[at].slotPlusOne - 1;
  }
  if (index < 0) {
    // A known poster is always found, also once the table is full; only a
    // new ID finds no room.
    for (int i = 0; i < m_posterCount; ++i) {
      if (m_posters[i].id[0] == id[0] && std::strcmp(m_posters[i].id, id) == 0) {
        index = i;
        break;
      }
    }
    if (index < 0) {
      if (m_posterCount >= m_maxPosters) return -1;
      index = m_posterCount++;
      PosterRecord& slot = m_posters[index];
      std::strncpy(slot.id, id, sizeof slot.id - 1);
      slot.id[sizeof slot.id - 1] = '\0';
      slot.times = slot.bytes = slot.lines = 0;
    }
    // Before the probes grow long: an index that may grow doubles, taking
    // in the whole table with this slot; one at its size starts afresh,
    // as entries gone stale (the table sorted or set from outside) only
    // add up.
    bool indexedNow = false;
    if (m_posterIndexUsed >= static_cast<int>(m_posterIndex.size() / 2)) {
      if (GrowPosterIndex()) {
        indexedNow = true;
      } else {
        m_posterIndex.Clear();
        m_posterIndexUsed = 0;
        m_indexWholeTable = false;
        at = m_posterIndex.Home(key);
      }
    }
    if (indexed && !indexedNow) {
      m_posterIndex[at].slotPlusOne = index + 1;
      ++m_posterIndexUsed;
    }
  }
  PosterRecord& slot = m_posters[index];
  std::strncpy(slot.handle, handle, sizeof slot.handle - 1);
  slot.handle[sizeof slot.handle - 1] = '\0';
  return index;
}

void CLogAnalyzer::SortPosters() {
  // The slots move: the index no longer tells where each ID is.
  m_indexWholeTable = false;
  // The ranking is the exchange sort: for i from the first slot, every
  // later slot k is exchanged with slot i when its keys are greater or
  // equal. Pass i leaves in slot i the last, in the order then, of the
  // records with the greatest keys; each exchange moves the record it
  // takes out of slot i to the next place of the chain it passes along,
  // which comes before any record of equal keys that the chain skipped,
  // so records of equal keys never change their order among themselves.
  // Hence the result: descending keys, and records equal in both keys in
  // the reverse of their order in the table, that is of first appearance.
  // The same order comes from any sort on the keys and, for ties, the
  // slot, the later first.
  const SortKey sortKey = SortKeyFrom(m_settings.Sorttype);
  const int n = m_posterCount;
  RankEntry* entries = m_rankScratch.get();
  // The later slot first: a sort that keeps the order of equal keys then
  // puts ties in the order of the exchange sort.
  for (int i = 0; i < n; ++i) {
    const int slot = n - 1 - i;
    entries[i].key = RankKeyOf(m_posters[slot], sortKey);
    entries[i].from = static_cast<uint32_t>(slot);
  }
  if (n <= kRadixFrom) {
    std::sort(entries, entries + n, [](const RankEntry& a, const RankEntry& b) {
      return a.key != b.key ? a.key > b.key : a.from > b.from;
    });
  } else {
    RadixSortRanking(entries, entries + m_maxPosters, static_cast<size_t>(n));
  }
  if (m_time) NoteRankOrder(entries, n);
  // Slot i takes the record from slot entries[i].from. A large table's
  // cycles are followed through a copy of the sources alone, four bytes a
  // slot: each step waits for the one before, and that copy stays in the
  // caches where the entries would not.
  HeapArray<uint32_t> from = n > kRadixFrom
                                 ? AllocateUninitialized<uint32_t>(static_cast<size_t>(n))
                                 : HeapArray<uint32_t>();
  if (from) {
    for (int i = 0; i < n; ++i) from[i] = entries[i].from;
    FollowCycles(m_posters, n, [&from](uint32_t j) -> uint32_t& { return from[j]; });
  } else {
    FollowCycles(m_posters, n, [entries](uint32_t j) -> uint32_t& { return entries[j].from; });
  }
}

bool CLogAnalyzer::GrowPosterIndex(size_t posters) {
  const size_t size = m_posterIndex.size();
  if (size >= m_posterIndexLimit) return false;
  // Twice the size, or at once the size for `posters`, at most half full.
  size_t next = 2 * size;
  while (next < 2 * posters + 1 && next < m_posterIndexLimit) next *= 2;
  if (next > m_posterIndexLimit) next = m_posterIndexLimit;
  if (!m_posterIndex.Reset(next)) return false;
  m_posterIndexUsed = 0;
  IndexWholeTable();
  return true;
}

void CLogAnalyzer::IndexWholeTable() {
  // A fresh index of a large table is zero already; clearing it would
  // touch all its memory.
  if (m_posterIndexUsed > 0) m_posterIndex.Clear();
  m_posterIndexUsed = 0;
  for (int i = 0; i < m_posterCount; ++i) {
    const PosterRecord& r = m_posters[i];
    // Only an ID of 8 bytes can equal a header's.
    if (std::memchr(r.id, '\0', 8) != nullptr || r.id[8] != '\0') continue;
    const uint64_t key = IdKey(r.id);
    const uint32_t at = PosterIndexAt(key);
    // The first slot with an ID is the one a search finds.
    if (!m_posterIndex[at].Free()) continue;
    m_posterIndex[at].slotPlusOne = i + 1;
    ++m_posterIndexUsed;
  }
  m_indexWholeTable = true;
}

int CLogAnalyzer::FindHeaderPoster(const char* id) const {
  const uint64_t key = IdKey(id);
  const IdSlotEntry e = m_posterIndex[PosterIndexAt(key)];
  return e.Free() ? -1 : e.slotPlusOne - 1;
}

int CLogAnalyzer::SearchHeaderPoster(const char* id, const char* handle) {
  // A header's ID has 8 bytes and no NUL, and its handle is zero-filled,
  // so this books as FindOrAddPoster would with two copies.
  const uint64_t key = IdKey(id);
  const uint32_t at = PosterIndexAt(key);
  if (!m_posterIndex[at].Free()) {
    const int i = m_posterIndex[at].slotPlusOne - 1;
    std::memcpy(m_posters[i].handle, handle, sizeof m_posters[i].handle);
    return i;
  }
  if (!m_indexWholeTable || m_posterIndexUsed >= static_cast<int>(m_posterIndex.size() / 2)) {
    return FindOrAddPoster(id, handle);
  }
  // With every 8-byte ID of the table in the index, a miss is a new ID:
  // a full table drops it, one with room takes it without a search.
  if (m_posterCount >= m_maxPosters) return -1;
  const int index = m_posterCount++;
  PosterRecord& slot = m_posters[index];
  std::memcpy(slot.id, id, 8);
  slot.id[8] = '\0';
  slot.times = slot.bytes = slot.lines = 0;
  std::memcpy(slot.handle, handle, sizeof slot.handle);
  m_posterIndex[at].slotPlusOne = index + 1;
  ++m_posterIndexUsed;
  return index;
}
