// A set of header IDs (their 8 bytes as one number) with room for a fixed
// number of them, for counting the distinct IDs a full table turned away
// without letting memory grow with the log. The memory is taken at the
// first insertion.
#ifndef DOVI_ENGINE_ID_SET_H
#define DOVI_ENGINE_ID_SET_H

#include <cstddef>
#include <cstdint>

#include "engine/heap_array.h"
#include "engine/reading_loop.h"

class IdSet {
 public:
  // Room for `capacity` IDs (at least 1); empties the set.
  void Reset(size_t capacity) {
    capacity_ = capacity > 0 ? capacity : 1;
    slots_.reset();
    mask_ = 0;
    size_ = 0;
    hasZero_ = false;
    overflowed_ = false;
  }

  // Takes the memory now rather than at the first insertion; false when
  // there is none. A set filled on another thread is best given its
  // memory here: pages first written while threads run cost far more.
  bool Reserve() {
    if (slots_) return true;
    const size_t n = PowerOfTwoAtLeast(2 * capacity_, 16);
    slots_ = AllocateCleared<uint64_t>(n);
    if (!slots_) return false;
    mask_ = n - 1;
    return true;
  }

  // Adds the ID; once the set is full, an ID not in it is only noted as
  // one more than the set could tell.
  void Insert(uint64_t key) {
    // 0 marks a free slot, so the ID of eight NUL bytes is kept apart.
    if (key == 0) {
      if (!hasZero_) Count(&hasZero_);
      return;
    }
    if (!slots_ && !Reserve()) {
      overflowed_ = true;
      return;
    }
    size_t h = IdHash(key) & mask_;
    for (; slots_[h] != 0; h = (h + 1) & mask_) {
      if (slots_[h] == key) return;
    }
    if (size_ >= capacity_) {
      overflowed_ = true;
      return;
    }
    slots_[h] = key;
    ++size_;
  }

  // Adds every ID of `other`, and that it could not tell them all.
  void Merge(const IdSet& other) {
    other.ForEach([this](uint64_t key) { Insert(key); });
    if (other.overflowed_) overflowed_ = true;
  }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // True when an ID found no room: there were more than size().
  bool overflowed() const { return overflowed_; }

  // Calls f(key) for every ID in the set.
  template <class F>
  void ForEach(F f) const {
    if (hasZero_) f(uint64_t{0});
    if (!slots_) return;
    for (size_t h = 0; h <= mask_; ++h) {
      if (slots_[h] != 0) f(slots_[h]);
    }
  }

 private:
  void Count(bool* flag) {
    if (size_ >= capacity_) {
      overflowed_ = true;
      return;
    }
    *flag = true;
    ++size_;
  }

  size_t capacity_ = 1;
  HeapArray<uint64_t> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
  bool hasZero_ = false;
  bool overflowed_ = false;
};

#endif  // DOVI_ENGINE_ID_SET_H
