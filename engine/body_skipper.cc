/*
 * Chooses, at each call, between the AVX2 and the baseline form of one shared scanning template;
 * both get the same arguments, so the caller's state passes through unchanged. The test switch
 * overrides what the processor offers.
 */
#include "engine/body_skipper.h"

namespace {

// Set by tests so that the baseline scan runs on machines with AVX2 too.
bool g_baselineScanOnly = false;

#if defined(DOVI_HAVE_AVX2_PATH)
// `flatten` inlines the calls made in here where it can, so that the template's code is compiled
// for AVX2 as well. Call it only after BodyScanUsesAvx2 has returned true.
__attribute__((target("avx2"), flatten)) int SkipBodyThenReadChunkAvx2(
    TextInputStream& in, char* line, size_t capacity, int* skip, BodyScanState* state,
    int64_t* chunks, int64_t* bytes, size_t* counted) {
  return body_scan::SkipBodyThenReadChunkWith<body_scan::Avx2Masks>(in, line, capacity, skip, state,
                                                                    chunks, bytes, counted);
}
#endif

}  // namespace

bool BodyScanUsesAvx2() {
#if defined(DOVI_HAVE_AVX2_PATH)
  return !g_baselineScanOnly && HasAvx2();
#else
  return false;
#endif
}

void UseBaselineBodyScanOnly(bool on) { g_baselineScanOnly = on; }

int SkipBodyThenReadChunk(TextInputStream& in, char* line, size_t capacity, int* skip,
                          BodyScanState* state, int64_t* chunks, int64_t* bytes, size_t* counted) {
#if defined(DOVI_HAVE_AVX2_PATH)
  if (BodyScanUsesAvx2()) {
    return SkipBodyThenReadChunkAvx2(in, line, capacity, skip, state, chunks, bytes, counted);
  }
#endif
  return body_scan::SkipBodyThenReadChunkWith<body_scan::BaselineMasks>(
      in, line, capacity, skip, state, chunks, bytes, counted);
}
