#include "tests/no_memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_fail{false};
}  // namespace

void FailAllocations(bool fail) { g_fail = fail; }
bool AllocationsFail() { return g_fail; }

void* operator new(std::size_t size) {
  void* p = g_fail ? nullptr : std::malloc(size > 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
// Every form that pairs with the delete below: a nothrow new left to the
// library's heap would be freed here from another heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return g_fail ? nullptr : std::malloc(size > 0 ? size : 1);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
