// Arrays of plain records on the heap, for the tables whose size the run
// chooses: zero-filled, or left as they are for arrays written before
// they are read. calloc and malloc hand out large blocks as untouched
// pages, so a table sized for many posters costs memory only where it is
// used.
#ifndef DOVI_ENGINE_BASE_HEAP_ARRAY_H
#define DOVI_ENGINE_BASE_HEAP_ARRAY_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Owns a block from calloc or malloc, or one mapped of its own;
// indexed by any integer type, as a plain array.
template <class T>
class HeapArray {
 public:
  HeapArray() = default;
  explicit HeapArray(T* p) : p_(p) {}
  // A block of `mappedBytes` from mmap, unmapped when given up.
  HeapArray(T* p, size_t mappedBytes) : p_(p, Free{mappedBytes}) {}
  T* get() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }
  template <class I>
  T& operator[](I i) const {
    return p_.get()[i];
  }
  void reset() { p_.reset(); }

 private:
  struct Free {
    size_t mapped = 0;  // the bytes mapped, or 0 for a block of the heap
    void operator()(T* p) const {
      if (mapped != 0) {
        munmap(p, mapped);
      } else {
        std::free(p);
      }
    }
  };
  std::unique_ptr<T, Free> p_;
};

// `n` zero-filled records, or null when there is no memory for them; the
// pages of a large block are taken only as they are used. For arrays
// whose records are written before they are read.
template <class T>
HeapArray<T> AllocateZeroed(size_t n) {
  return HeapArray<T>(static_cast<T*>(std::calloc(n > 0 ? n : 1, sizeof(T))));
}

// The same, always mapped on its own: none of its pages is touched until
// it is used. calloc clears a block of the heap that is smaller than its
// mapping threshold by writing it whole, a page fault for each page even
// where nothing is ever stored; a run on a short log would pay that for
// every table it never fills.
template <class T>
HeapArray<T> AllocateZeroedPages(size_t n) {
  const size_t bytes = (n > 0 ? n : 1) * sizeof(T);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return HeapArray<T>();
  return HeapArray<T>(static_cast<T*>(p), bytes);
}

// The same, every page written now: for hash indexes and flags that are
// read at random places before they are written. Read first, a page of a
// large block is the shared zero page, and writing it later costs a fault
// that flushes the address cache of every thread, a storm when several
// threads fill their tables.
template <class T>
HeapArray<T> AllocateCleared(size_t n) {
  const size_t bytes = (n > 0 ? n : 1) * sizeof(T);
  // A zero written to every page through a volatile pointer: the compiler
  // turns malloc and memset into calloc, which would leave them unwritten.
  char* p = static_cast<char*>(std::calloc(bytes, 1));
  if (p != nullptr) {
    volatile char* page = p;
    for (size_t i = 0; i < bytes; i += 4096) page[i] = 0;
  }
  return HeapArray<T>(reinterpret_cast<T*>(p));
}

// `n` records left as they are, for arrays that are written before they
// are read: memory that is never written is never touched.
template <class T>
HeapArray<T> AllocateUninitialized(size_t n) {
  return HeapArray<T>(static_cast<T*>(std::malloc((n > 0 ? n : 1) * sizeof(T))));
}

// Gives the whole pages of the `bytes` bytes from `p` back to the system,
// so that they no longer count in the process's memory; the bytes there
// then read as zeros. For a block done with for a while but kept.
inline void ReleasePages(void* p, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// The smallest power of two that is at least `n`, and at least `least`.
inline size_t PowerOfTwoAtLeast(size_t n, size_t least) {
  size_t p = least;
  while (p < n) p <<= 1;
  return p;
}

#endif  // DOVI_ENGINE_BASE_HEAP_ARRAY_H
