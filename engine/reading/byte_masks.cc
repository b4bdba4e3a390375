/*
 * Asks the processor once, on first call, which vector instruction sets it supports, and keeps
 * each answer in a function-local static.
 */
#include "engine/reading/byte_masks.h"

#if defined(DOVI_HAVE_AVX2_PATH)
bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  }();
  return has;
}

bool HasAvx512Masks() {
  static const bool has = [] {
    __builtin_cpu_init();
    // Going through HasAvx2() makes a true answer here imply AVX2 and popcnt too.
    return HasAvx2() && __builtin_cpu_supports("avx512f") != 0 &&
           __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("bmi2") != 0;
  }();
  return has;
}
#endif
