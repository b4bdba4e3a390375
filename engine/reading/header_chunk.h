// The reading loop's fast header recognition: decides as the readable
// parser (CLogAnalyzer::IsHeaderLine) does, with bit masks of the chunk's
// bytes in place of searches. Written as a template over the way the
// masks are built, so that it is compiled into the reading loop for each
// processor's vectors and a header costs no call.
#ifndef DOVI_ENGINE_READING_HEADER_CHUNK_H
#define DOVI_ENGINE_READING_HEADER_CHUNK_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/reading/byte_masks.h"
#include "engine/reading/chunk_size.h"
#include "engine/reading/header_layout.h"

// How many bytes from a chunk's start the recognition reads.
constexpr size_t kRecognitionSpan = 96;

namespace header_chunk {

// How many bytes of a chunk the masks cover from where they start.
constexpr size_t kSpan = 64;

// Bit masks of the 64 bytes from `at`: bit j for byte j.
#if defined(__SSE2__)
class TextBytesSse2 {
 public:
  explicit inline __attribute__((always_inline)) TextBytesSse2(const char* at) {
    for (int k = 0; k < 4; ++k)
      v_[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
  }
  inline __attribute__((always_inline)) uint64_t Eq(char c) const {
    const __m128i x = _mm_set1_epi8(c);
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) m |= Bits(_mm_cmpeq_epi8(v_[k], x)) << (16 * k);
    return m;
  }

 private:
  static inline __attribute__((always_inline)) uint64_t Bits(__m128i x) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(x)));
  }
  __m128i v_[4];
};
using TextBytesBaseline = TextBytesSse2;
#else
class TextBytesPortable {
 public:
  explicit TextBytesPortable(const char* at) : at_(at) {}
  uint64_t Eq(char c) const {
    uint64_t m = 0;
    for (size_t j = 0; j < kSpan; ++j) m |= static_cast<uint64_t>(at_[j] == c) << j;
    return m;
  }

 private:
  const char* at_;
};
using TextBytesBaseline = TextBytesPortable;
#endif

#if defined(DOVI_HAVE_AVX2_PATH)
class TextBytesAvx2 {
 public:
  explicit inline __attribute__((target(DOVI_AVX2_TARGET))) TextBytesAvx2(const char* at)
      : a_(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))),
        b_(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32))) {}
  inline __attribute__((target(DOVI_AVX2_TARGET))) uint64_t Eq(char c) const {
    const __m256i x = _mm256_set1_epi8(c);
    return Bits(_mm256_cmpeq_epi8(a_, x), _mm256_cmpeq_epi8(b_, x));
  }

 private:
  static inline __attribute__((target(DOVI_AVX2_TARGET))) uint64_t Bits(__m256i lo, __m256i hi) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lo))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32;
  }
  __m256i a_, b_;
};

// One load and compares straight to bits, where the processor has
// AVX-512 F and BW.
class TextBytesAvx512 {
 public:
  explicit inline __attribute__((target(DOVI_AVX512_TARGET))) TextBytesAvx512(const char* at)
      : x_(_mm512_loadu_si512(at)) {}
  inline __attribute__((target(DOVI_AVX512_TARGET))) uint64_t Eq(char c) const {
    return _mm512_cmpeq_epi8_mask(x_, _mm512_set1_epi8(c));
  }

 private:
  __m512i x_;
};
#endif

// The first `n` (at most 16) bytes of `from` as a handle, zero-filled to
// 17 bytes; `from` must have 16 bytes to read.
inline __attribute__((always_inline)) void TakeHandle16(const char* from, size_t n, char* handle) {
  static const unsigned char kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint64_t w[2], k[2];
  std::memcpy(w, from, 16);
  std::memcpy(k, kKeep + 16 - n, 16);
  w[0] &= k[0];
  w[1] &= k[1];
  std::memcpy(handle, w, 16);
  handle[16] = '\0';
}

}  // namespace header_chunk

// RecognizeHeaderChunk (reading_loop.h) with the masks of `Text`, one of
// the TextBytes classes above, for the chunk of counted length `length` at
// `source`, which has 96 bytes to read (a chunk buffer, or the chunk where
// it lies in the stream's window); its bytes past the counted length are
// never taken into account. Where `crAtEnd`, its last byte is the CR of a
// CR LF, which the chunk's text has as LF.
template <class Text>
inline __attribute__((always_inline)) HeaderLayout RecognizeHeaderChunkWith(
    size_t length, int hpTitleFirst, char* id, char* handle, const char* source, bool crAtEnd) {
  using header_chunk::kSpan;
  using header_chunk::TakeHandle16;
  // The masks are loaded from byte 32 on, as a copy stores its vectors,
  // so that each load is served by one store.
  constexpr size_t kMasksFrom = 32;
  constexpr size_t kSkipped = HpLayout::kText - kMasksFrom;
  static_assert(kMasksFrom + kSpan <= kRecognitionSpan, "the masks read within the span");
  static_assert(kRecognitionSpan <= kChunkBufferSize, "a chunk buffer holds the span");
  // The fixed bytes lie before the least length of either layout, so
  // before any CR at the end.
  if (source[NumberedLayout::kSlash] == '/') {
    // Only the numbered layout has a slash here; the HP layout has its "["
    // there.
    if (!HasNumberedFixedBytes(source, length)) return kNotHeader;
    std::memcpy(id, source + NumberedLayout::kId, kIdLength);
    id[kIdLength] = '\0';
    TakeHandle16(source + NumberedLayout::kHandle, NumberedLayout::kHandleLength, handle);
    return kNumberedLayout;
  }
  if (!HasHpFixedBytes(source, length)) return kNotHeader;
  std::memcpy(id, source + HpLayout::kId, kIdLength);
  id[kIdLength] = '\0';

  // Bit j stands for position 37 + j; the text runs from bit t to bit
  // `end`, where the chunk's NUL is (end is at most 43), and nothing from
  // there on is looked at.
  const Text masks(source + kMasksFrom);
  struct {
    const Text& masks;
    uint64_t Eq(char c) const { return masks.Eq(c) >> kSkipped; }
  } bytes{masks};
  const size_t end = length - HpLayout::kText;
  const uint64_t valid = (uint64_t{1} << end) - 1;
  const size_t p = SkipTitlePrefixes(source, length);
  const size_t t = p - HpLayout::kText;

  const uint64_t lead = bytes.Eq('\x81') & valid;
  // Positions 1 to 16 of the text, for the rules that take what is before.
  const uint64_t near = uint64_t{0xFFFF} << (t + 1);

  auto before = [&](uint64_t separators) {
    uint64_t m = separators & near;
    if (m == 0) return false;
    TakeHandle16(source + p, static_cast<size_t>(__builtin_ctzll(m)) - t, handle);
    return true;
  };
  // The slashes only where no colon decides: most headers have one.
  uint64_t slash1 = 0, slash = 0;
  auto after = [&]() {
    // Positions 1 to the text's length - 2; the last match wins.
    if (end < t + 3) return false;
    uint64_t m = slash & ((uint64_t{1} << (end - 1)) - 1) & ~((uint64_t{1} << (t + 1)) - 1);
    if (m == 0) return false;
    size_t j = static_cast<size_t>(63 - __builtin_clzll(m));
    size_t from = (slash1 >> j) & 1 ? j + 1 : j + 2;
    size_t n = end - from < kHandleMax ? end - from : kHandleMax;
    // The last byte copied goes: the line feed, or else the 16th byte.
    if (n > 0) --n;
    TakeHandle16(source + HpLayout::kText + from, n, handle);
    return true;
  };

  const uint64_t colon = (bytes.Eq(':') & valid) | (lead & ((bytes.Eq('\x46') & valid) >> 1));
  if (before(colon)) return kHpLayout;
  slash1 = bytes.Eq('/') & valid;
  slash = slash1 | (lead & ((bytes.Eq('\x5E') & valid) >> 1));
  if (hpTitleFirst != 0) {
    if (after() || before(slash)) return kHpLayout;
  } else {
    if (before(slash) || after()) return kHpLayout;
  }
  // Fallback: the first word from position 37, prefixes included.
  const uint64_t stop = bytes.Eq(' ') | bytes.Eq('\n') | (uint64_t{crAtEnd} << (end - 1)) | ~valid;
  size_t n = static_cast<size_t>(__builtin_ctzll(stop));
  TakeHandle16(source + HpLayout::kText, n < kHandleMax ? n : kHandleMax, handle);
  return kHpLayout;
}

#endif  // DOVI_ENGINE_READING_HEADER_CHUNK_H
