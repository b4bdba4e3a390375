#include "engine/reading/body_skipper.h"

namespace {

// Lowered by tests so that the other paths run on this machine too.
VectorSet g_scanLimit = VectorSet::kAvx512;

#if defined(DOVI_HAVE_AVX2_PATH)
__attribute__((target("avx2"), flatten)) int SkipBodyThenReadChunkAvx2(
    TextInputStream& in, char* line, size_t capacity, int* skip, BodyScanState* state,
    int64_t* chunks, int64_t* bytes, size_t* counted) {
  return body_scan::SkipBodyThenReadChunkWith<body_scan::Avx2Masks>(in, line, capacity, skip, state,
                                                                    chunks, bytes, counted);
}

__attribute__((target(DOVI_AVX512_MASKS_TARGET), flatten)) int SkipBodyThenReadChunkAvx512(
    TextInputStream& in, char* line, size_t capacity, int* skip, BodyScanState* state,
    int64_t* chunks, int64_t* bytes, size_t* counted) {
  return body_scan::SkipBodyThenReadChunkWith<body_scan::Avx512Masks>(
      in, line, capacity, skip, state, chunks, bytes, counted);
}
#endif

}  // namespace

VectorSet BodyScanInUse() {
#if defined(DOVI_HAVE_AVX2_PATH)
  const VectorSet best = HasAvx512Masks() ? VectorSet::kAvx512
                         : HasAvx2()      ? VectorSet::kAvx2
                                          : VectorSet::kBaseline;
  return g_scanLimit < best ? g_scanLimit : best;
#else
  return VectorSet::kBaseline;
#endif
}

void LimitBodyScan(VectorSet set) { g_scanLimit = set; }

int SkipBodyThenReadChunk(TextInputStream& in, char* line, size_t capacity, int* skip,
                          BodyScanState* state, int64_t* chunks, int64_t* bytes, size_t* counted) {
#if defined(DOVI_HAVE_AVX2_PATH)
  switch (BodyScanInUse()) {
    case VectorSet::kAvx512:
      return SkipBodyThenReadChunkAvx512(in, line, capacity, skip, state, chunks, bytes, counted);
    case VectorSet::kAvx2:
      return SkipBodyThenReadChunkAvx2(in, line, capacity, skip, state, chunks, bytes, counted);
    case VectorSet::kBaseline: break;
  }
#endif
  return body_scan::SkipBodyThenReadChunkWith<body_scan::BaselineMasks>(
      in, line, capacity, skip, state, chunks, bytes, counted);
}
