/*
 * Builds the skipper template once per set of byte masks and picks a copy at run time by the
 * vector set in use. The copies keep nothing themselves: what carries over between calls lies in
 * the caller's `skip` and `state`.
 */
#include "engine/reading/body_skipper.h"

namespace {

#if defined(DOVI_HAVE_AVX2_PATH)
// `flatten` inlines the mask helpers, which are not marked always_inline, so no block costs a
// call.
__attribute__((target(DOVI_AVX2_TARGET), flatten)) int SkipBodyThenReadChunkAvx2(
    TextInputStream& in, char* line, size_t capacity, int* skip, BodyScanState* state,
    int64_t* chunks, int64_t* bytes, size_t* counted) {
  return body_scan::SkipBodyThenReadChunkWith<body_scan::Avx2Masks>(in, line, capacity, skip, state,
                                                                    chunks, bytes, counted);
}

__attribute__((target(DOVI_AVX512_TARGET), flatten)) int SkipBodyThenReadChunkAvx512(
    TextInputStream& in, char* line, size_t capacity, int* skip, BodyScanState* state,
    int64_t* chunks, int64_t* bytes, size_t* counted) {
  return body_scan::SkipBodyThenReadChunkWith<body_scan::Avx512Masks>(
      in, line, capacity, skip, state, chunks, bytes, counted);
}
#endif

}  // namespace

int SkipBodyThenReadChunk(TextInputStream& in, char* line, size_t capacity, int* skip,
                          BodyScanState* state, int64_t* chunks, int64_t* bytes, size_t* counted) {
#if defined(DOVI_HAVE_AVX2_PATH)
  switch (VectorSetInUse()) {
    // Both AVX-512 sets share the copy built for DOVI_AVX512_TARGET.
    case VectorSet::kAvx512Vbmi2:
    case VectorSet::kAvx512:
      return SkipBodyThenReadChunkAvx512(in, line, capacity, skip, state, chunks, bytes, counted);
    case VectorSet::kAvx2:
      return SkipBodyThenReadChunkAvx2(in, line, capacity, skip, state, chunks, bytes, counted);
    case VectorSet::kBaseline: break;
  }
#endif
  // Reached through the kBaseline break, or directly where no vector path is compiled in.
  return body_scan::SkipBodyThenReadChunkWith<body_scan::BaselineMasks>(
      in, line, capacity, skip, state, chunks, bytes, counted);
}
