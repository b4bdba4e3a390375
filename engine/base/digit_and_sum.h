// Two small rules that the stream, the engine and the previous-report
// reader all follow: what a digit is, and how counts add up without
// passing the 32-bit range.
#ifndef DOVI_ENGINE_BASE_DIGIT_AND_SUM_H
#define DOVI_ENGINE_BASE_DIGIT_AND_SUM_H

#include <cstdint>

// ASCII digits only: the logs are Shift-JIS, whose bytes are never decoded.
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A count held in 64 bits, as the 32 bits of the tables and the report
// take it: beyond the range it stays at the limit.
inline int32_t Saturate32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Adds without signed overflow; the sum stays at the 32-bit limit rather
// than pass it. No log under 2 GiB comes near it.
inline int32_t SaturatingAdd(int32_t a, int64_t b) { return Saturate32(a + b); }

// SaturatingAdd for a count `b` that is never negative: only the upper
// limit can be passed, which the processor's overflow flag tells.
inline int32_t AddCount(int32_t a, int32_t b) {
  int32_t sum;
  return __builtin_add_overflow(a, b, &sum) ? INT32_MAX : sum;
}

// A message's body count as it is booked: the count takes in one byte or
// one line too many, taken off here.
inline int32_t BookedCount(int32_t count) { return count > 0 ? count - 1 : 0; }

// BookedCount(Saturate32(count)) for a count kept in 64 bits.
inline int32_t BookedCount64(int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int32_t>((count < INT32_MAX ? count : INT32_MAX) - 1);
}

#endif  // DOVI_ENGINE_BASE_DIGIT_AND_SUM_H
