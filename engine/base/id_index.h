// The index that finds a poster's ID without a search, written once for
// every table keyed by the 8 ID bytes: the poster table, the previous
// report's rows, the tallies of a log read in parts, the set of dropped IDs
// and the aliases. An ID's key and its hash are defined here too.
//
// Open addressing with linear probes over a power-of-two array of entries.
// An entry is a plain record whose bytes are all zero where it is free;
// each table chooses what its entries hold (a slot of its own records, or
// the key itself with what goes with it) and when two keys are the same ID.
#ifndef DOVI_ENGINE_BASE_ID_INDEX_H
#define DOVI_ENGINE_BASE_ID_INDEX_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/base/heap_array.h"

// The ID's first `length` bytes (at most 8), zero-filled to 8, as one
// number: for IDs of at most 8 bytes without NULs, equal keys mean equal
// IDs. A header's ID always has 8 bytes.
inline uint64_t IdKey(const char* id, size_t length = 8) {
  uint64_t key = 0;
  std::memcpy(&key, id, length);
  return key;
}

// The hash of a key, from which an index takes its lowest bits.
inline uint32_t IdHash(uint64_t key) {
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40);
}

// An entry that holds a slot of the table's own records, + 1 (0 where
// free); the key is then read from the record.
struct IdSlotEntry {
  int32_t slotPlusOne;
  bool Free() const { return slotPlusOne == 0; }
};

template <class Entry>
class IdIndex {
 public:
  IdIndex() = default;
  IdIndex(IdIndex&&) = default;
  IdIndex& operator=(IdIndex&&) = default;

  // Makes the index `size` entries (a power of two), all free, every page
  // written now (AllocateCleared). False when there is no memory; the
  // index is then as it was.
  bool Reset(size_t size) { return Take(AllocateCleared<Entry>(size), size); }
  // The same with the entries left unwritten, for an index that Clear
  // empties later on the thread that fills it.
  bool ResetUnwritten(size_t size) { return Take(AllocateUninitialized<Entry>(size), size); }
  // Every entry free.
  void Clear() { std::memset(static_cast<void*>(entries_.get()), 0, size() * sizeof(Entry)); }
  // No entries at all; size() is then 0.
  void Release() {
    entries_.reset();
    mask_ = 0;
  }

  explicit operator bool() const { return static_cast<bool>(entries_); }
  size_t size() const { return entries_ ? static_cast<size_t>(mask_) + 1 : 0; }

  // Where the search for `key` begins, and the entry after `at`.
  uint32_t Home(uint64_t key) const { return IdHash(key) & mask_; }
  uint32_t Next(uint32_t at) const { return (at + 1) & mask_; }
  Entry& operator[](uint32_t at) { return entries_[at]; }
  const Entry& operator[](uint32_t at) const { return entries_[at]; }
  // The first entry of the search for `key`, where most searches end.
  const Entry& AtHome(uint64_t key) const { return entries_[Home(key)]; }
  // Fetches that entry into the caches, for a search a little later.
  void Prefetch(uint64_t key) const { __builtin_prefetch(&entries_[Home(key)]); }

  // Walks from the home of `key` to the first entry that `holds` says is
  // the key's, or to the first free one, and returns where it stopped: a
  // free entry there means that the key has none, and is where it goes.
  template <class Holds>
  uint32_t Find(uint64_t key, Holds holds) const {
    uint32_t at = Home(key);
    while (!entries_[at].Free() && !holds(entries_[at])) at = Next(at);
    return at;
  }
  // Find for entries that hold their key as `key`.
  uint32_t FindKey(uint64_t key) const {
    return Find(key, [key](const Entry& e) { return e.key == key; });
  }

 private:
  bool Take(HeapArray<Entry> entries, size_t size) {
    if (!entries) return false;
    entries_ = std::move(entries);
    mask_ = static_cast<uint32_t>(size - 1);
    return true;
  }

  HeapArray<Entry> entries_;
  uint32_t mask_ = 0;
};

#endif  // DOVI_ENGINE_BASE_ID_INDEX_H
