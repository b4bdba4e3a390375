// How a 64-byte block of UTF-8 or EUC-JP begins, for the decoder's block
// steps: the bytes are classified 16 or 32 at a time (SSE2 where the
// build has it, AVX2 chosen at run time, a byte loop elsewhere), and the
// masks tell how many ASCII bytes come first and how many characters of
// the one kind of multi-byte sequence the block steps convert (three
// bytes in UTF-8, two bytes A1 to FE in EUC-JP) follow them. What comes
// after those is left to the next block step or to the decoder's plain
// steps.
#ifndef DOVI_ENGINE_INPUTS_CP932_BLOCKS_H
#define DOVI_ENGINE_INPUTS_CP932_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/reading/byte_masks.h"

namespace cp932_blocks {

constexpr size_t kBlock = 64;

// Bit i for byte i of the block.
struct Utf8Bits {
  uint64_t high;   // 80 to FF
  uint64_t lead3;  // E0 to EF: begins a three-byte sequence
  uint64_t cont;   // 80 to BF: continues a sequence
};
struct EucBits {
  uint64_t high;     // 80 to FF
  uint64_t inRange;  // A1 to FE: either byte of a JIS X 0208 character
};

// The byte loop: the form for builds without SSE2, and what the vector
// forms are tested against.
struct PortableMasks {
  // The block copied to `to`, for the ASCII it begins with; called just
  // after the masks, so that the vector forms copy from the loads made.
  static void Copy(const unsigned char* at, char* to) { std::memcpy(to, at, kBlock); }
  static Utf8Bits Utf8(const unsigned char* at) {
    Utf8Bits b = {0, 0, 0};
    for (size_t i = 0; i < kBlock; ++i) {
      const uint64_t bit = uint64_t{1} << i;
      if (at[i] >= 0x80) b.high |= bit;
      if ((at[i] & 0xF0) == 0xE0) b.lead3 |= bit;
      if ((at[i] & 0xC0) == 0x80) b.cont |= bit;
    }
    return b;
  }
  static EucBits Euc(const unsigned char* at) {
    EucBits b = {0, 0};
    for (size_t i = 0; i < kBlock; ++i) {
      const uint64_t bit = uint64_t{1} << i;
      if (at[i] >= 0x80) b.high |= bit;
      if (at[i] >= 0xA1 && at[i] <= 0xFE) b.inRange |= bit;
    }
    return b;
  }
};

#if defined(__SSE2__)
struct Sse2Masks {
  static inline __attribute__((always_inline)) void Copy(const unsigned char* at, char* to) {
    for (int k = 0; k < 4; ++k) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k)));
    }
  }
  static inline __attribute__((always_inline)) uint64_t Bits(__m128i x0, __m128i x1, __m128i x2,
                                                             __m128i x3) {
    auto bits = [](__m128i x) {
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(x)));
    };
    return bits(x0) | bits(x1) << 16 | bits(x2) << 32 | bits(x3) << 48;
  }
  static inline __attribute__((always_inline)) Utf8Bits Utf8(const unsigned char* at) {
    __m128i v[4], lead[4], cont[4];
    const __m128i f0 = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i e0 = _mm_set1_epi8(static_cast<char>(0xE0));
    // 80 to BF are the signed bytes below C0.
    const __m128i c0 = _mm_set1_epi8(static_cast<char>(0xC0));
    for (int k = 0; k < 4; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
      lead[k] = _mm_cmpeq_epi8(_mm_and_si128(v[k], f0), e0);
      cont[k] = _mm_cmplt_epi8(v[k], c0);
    }
    return {Bits(v[0], v[1], v[2], v[3]), Bits(lead[0], lead[1], lead[2], lead[3]),
            Bits(cont[0], cont[1], cont[2], cont[3])};
  }
  static inline __attribute__((always_inline)) EucBits Euc(const unsigned char* at) {
    __m128i v[4], in[4];
    // A1 to FE moved to 00 to 5D.
    const __m128i shift = _mm_set1_epi8(static_cast<char>(0x100 - 0xA1));
    const __m128i top = _mm_set1_epi8(0x5D);
    for (int k = 0; k < 4; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
      const __m128i x = _mm_add_epi8(v[k], shift);
      in[k] = _mm_cmpeq_epi8(_mm_min_epu8(x, top), x);
    }
    return {Bits(v[0], v[1], v[2], v[3]), Bits(in[0], in[1], in[2], in[3])};
  }
};
#endif

#if defined(DOVI_HAVE_AVX2_PATH)
struct Avx2Masks {
  static inline __attribute__((target(DOVI_AVX2_TARGET))) void Copy(const unsigned char* at,
                                                                    char* to) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)));
  }
  static inline __attribute__((target(DOVI_AVX2_TARGET))) uint64_t Bits(__m256i lo, __m256i hi) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lo))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32;
  }
  static inline __attribute__((target(DOVI_AVX2_TARGET))) Utf8Bits Utf8(const unsigned char* at) {
    const __m256i f0 = _mm256_set1_epi8(static_cast<char>(0xF0));
    const __m256i e0 = _mm256_set1_epi8(static_cast<char>(0xE0));
    const __m256i c0 = _mm256_set1_epi8(static_cast<char>(0xC0));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    return {Bits(a, b),
            Bits(_mm256_cmpeq_epi8(_mm256_and_si256(a, f0), e0),
                 _mm256_cmpeq_epi8(_mm256_and_si256(b, f0), e0)),
            Bits(_mm256_cmpgt_epi8(c0, a), _mm256_cmpgt_epi8(c0, b))};
  }
  static inline __attribute__((target(DOVI_AVX2_TARGET))) EucBits Euc(const unsigned char* at) {
    const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x100 - 0xA1));
    const __m256i top = _mm256_set1_epi8(0x5D);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const __m256i xa = _mm256_add_epi8(a, shift);
    const __m256i xb = _mm256_add_epi8(b, shift);
    return {Bits(a, b), Bits(_mm256_cmpeq_epi8(_mm256_min_epu8(xa, top), xa),
                             _mm256_cmpeq_epi8(_mm256_min_epu8(xb, top), xb))};
  }
};
#endif

// What a block begins with, where it begins at a character's start:
// `ascii` bytes of ASCII, then `chars` whole multi-byte characters of the
// one kind, which end within the block.
struct BlockRuns {
  unsigned ascii;
  unsigned chars;
  unsigned bytes;  // the characters' bytes: the next run's start comes without a division
};

inline unsigned FirstOr64(uint64_t x) {
  return x != 0 ? static_cast<unsigned>(__builtin_ctzll(x)) : 64;
}

// UTF-8: leads E0 to EF, each with two continuation bytes. Overlong forms
// and surrogates pass here; the table rejects them.
inline BlockRuns Utf8Runs(const Utf8Bits& b) {
  const unsigned ascii = FirstOr64(b.high);
  if (ascii >= 64) return {64, 0, 0};
  // Where a whole sequence starts, found before the ASCII is counted, so
  // that the next block's start waits for one shift more only.
  const uint64_t whole = (b.lead3 & (b.cont >> 1) & (b.cont >> 2)) >> ascii;
  // The characters' starts are every third byte; the one at bit 63 is
  // never whole.
  const unsigned first = FirstOr64(~whole & 0x9249249249249249ull);
  return {ascii, first / 3, first};
}

// EUC-JP: pairs of bytes A1 to FE.
inline BlockRuns EucRuns(const EucBits& b) {
  const unsigned ascii = FirstOr64(b.high);
  if (ascii >= 64) return {64, 0, 0};
  const uint64_t whole = (b.inRange & (b.inRange >> 1)) >> ascii;
  const unsigned first = FirstOr64(~whole & 0x5555555555555555ull);
  return {ascii, first / 2, first};
}

}  // namespace cp932_blocks

#endif  // DOVI_ENGINE_INPUTS_CP932_BLOCKS_H
