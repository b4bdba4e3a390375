// Arrays of plain records that start zero-filled, for the tables whose
// size the run chooses. calloc hands out large blocks as untouched pages,
// so a table sized for many posters costs memory only where it is used.
#ifndef DOVI_ENGINE_ZEROED_ARRAY_H
#define DOVI_ENGINE_ZEROED_ARRAY_H

#include <cstddef>
#include <cstdlib>
#include <memory>

// Owns a block from calloc; indexed by any integer type, as a plain array.
template <class T>
class ZeroedArray {
 public:
  ZeroedArray() = default;
  explicit ZeroedArray(T* p) : p_(p) {}
  T* get() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }
  template <class I>
  T& operator[](I i) const {
    return p_.get()[i];
  }
  void reset() { p_.reset(); }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> p_;
};

// `n` zero-filled records, or null when there is no memory for them.
template <class T>
ZeroedArray<T> AllocateZeroed(size_t n) {
  return ZeroedArray<T>(static_cast<T*>(std::calloc(n > 0 ? n : 1, sizeof(T))));
}

// The smallest power of two that is at least `n`, and at least `least`.
inline size_t PowerOfTwoAtLeast(size_t n, size_t least) {
  size_t p = least;
  while (p < n) p <<= 1;
  return p;
}

#endif  // DOVI_ENGINE_ZEROED_ARRAY_H
