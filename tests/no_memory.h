// Allocations that fail on demand: a program built with no_memory.cc
// replaces the global operator new, which then throws std::bad_alloc,
// as it does where memory has run out, from the moment a test says so.
#ifndef DOVI_TESTS_NO_MEMORY_H
#define DOVI_TESTS_NO_MEMORY_H

void FailAllocations(bool fail);
bool AllocationsFail();

#endif  // DOVI_TESTS_NO_MEMORY_H
