// The vector work that the body-line skipper and the stream's chunk
// cutting are built on: where the line feeds, carriage returns and digits
// of a 64-byte block are, and whether it holds a NUL, and the short
// line-end search. SSE2 where the build has it and a portable form
// elsewhere; AVX2 and AVX-512 forms for the sets chosen at run time
// (vector_sets.h).
#ifndef DOVI_ENGINE_READING_BYTE_MASKS_H
#define DOVI_ENGINE_READING_BYTE_MASKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/base/vector_sets.h"

#if defined(DOVI_HAVE_AVX2_PATH)
#include <immintrin.h>
#endif

// One bit per LF, per CR and per digit of a 64-byte block, bit i for byte
// i: where every line that ends in a block is a plain body line, the
// block is counted by these bits alone.
struct LineMasks {
  uint64_t lf, cr, digit;
};

// The byte that ends a text stream's input; the skipper finds it in its
// blocks, in place of a search of its own over every read.
constexpr char kEndOfTextByte = 0x1A;

// The masks of the 64 bytes from `at`, and whether any of them is a NUL or
// a 1A: the bytes that no block counted in bulk may hold.
inline __attribute__((always_inline)) LineMasks LineMasks64(const char* at, bool* nul) {
  LineMasks m = {0, 0, 0};
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  // '0' to '9' moved to the 10 lowest signed byte values.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m128i ten = _mm_set1_epi8(static_cast<char>(-128 + 10));
  auto bits = [](__m128i x) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(x)));
  };
  __m128i v[4];
  for (int k = 0; k < 4; ++k) {
    v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    m.lf |= bits(_mm_cmpeq_epi8(v[k], lf)) << (16 * k);
    m.cr |= bits(_mm_cmpeq_epi8(v[k], cr)) << (16 * k);
    m.digit |= bits(_mm_cmplt_epi8(_mm_add_epi8(v[k], shift), ten)) << (16 * k);
  }
  // The least of a byte and its difference from a 1A is 0 where it is a
  // NUL or a 1A.
  const __m128i eot = _mm_set1_epi8(kEndOfTextByte);
  __m128i low = _mm_set1_epi8(static_cast<char>(0xFF));
  for (int k = 0; k < 4; ++k) low = _mm_min_epu8(low, _mm_min_epu8(v[k], _mm_xor_si128(v[k], eot)));
  *nul = _mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_setzero_si128())) != 0;
#else
  const uint64_t ones = 0x0101010101010101ull, low7 = 0x7F7F7F7F7F7F7F7Full;
  auto zeros = [&](uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
  auto gather = [](uint64_t high) { return ((high >> 7) * 0x0102040810204080ull) >> 56; };
  uint64_t anyNul = 0;
  for (int k = 0; k < 8; ++k) {
    uint64_t x;
    std::memcpy(&x, at + 8 * k, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap64(x);  // byte i of the block is bit i of a mask
#endif
    m.lf |= gather(zeros(x ^ (ones * '\n'))) << (8 * k);
    m.cr |= gather(zeros(x ^ (ones * '\r'))) << (8 * k);
    anyNul |= zeros(x) | zeros(x ^ (ones * static_cast<unsigned char>(kEndOfTextByte)));
    // High nibble 3 and low nibble at most 9.
    uint64_t high3 = zeros((x & (ones * 0xF0)) ^ (ones * 0x30));
    uint64_t lowOk = ~((x & (ones * 0x0F)) + ones * 0x76) & (ones * 0x80);
    m.digit |= gather(high3 & lowOk) << (8 * k);
  }
  *nul = anyNul != 0;
#endif
  return m;
}

#if defined(DOVI_HAVE_AVX2_PATH)
__attribute__((target(DOVI_AVX2_TARGET), always_inline)) inline LineMasks LineMasks64Avx2(
    const char* at, bool* nul) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m256i ten = _mm256_set1_epi8(static_cast<char>(-128 + 10));
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
  auto bits = [](__m256i lo, __m256i hi) __attribute__((target(DOVI_AVX2_TARGET), always_inline)) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lo))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32;
  };
  LineMasks m;
  m.lf = bits(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, lf));
  m.cr = bits(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(b, cr));
  m.digit = bits(_mm256_cmpgt_epi8(ten, _mm256_add_epi8(a, shift)),
                 _mm256_cmpgt_epi8(ten, _mm256_add_epi8(b, shift)));
  const __m256i eot = _mm256_set1_epi8(kEndOfTextByte);
  const __m256i low = _mm256_min_epu8(_mm256_min_epu8(a, _mm256_xor_si256(a, eot)),
                                      _mm256_min_epu8(b, _mm256_xor_si256(b, eot)));
  const __m256i zero = _mm256_cmpeq_epi8(low, _mm256_setzero_si256());
  *nul = !_mm256_testz_si256(zero, zero);
  return m;
}

// The same masks from one 64-byte load: the AVX-512 compares give the
// bits themselves, with no moves out of the vectors and no shifts.
__attribute__((target(DOVI_AVX512_TARGET), always_inline)) inline LineMasks LineMasks64Avx512(
    const char* at, bool* nul) {
  const __m512i x = _mm512_loadu_si512(at);
  LineMasks m;
  m.lf = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n'));
  m.cr = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\r'));
  m.digit = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
  *nul = (_mm512_testn_epi8_mask(x, x) |
          _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(kEndOfTextByte))) != 0;
  return m;
}
#endif

// How far from `at`, in whole blocks of 64 bytes and at most to `limit`,
// the bytes hold no LF, NUL or 1A: the stretch of a long line that is
// nothing but full chunks. The first block from `at` is known to hold
// none. Not inlined: the compiler would start it on every block.
inline __attribute__((noinline)) const char* LfFreeRun(const char* at, const char* limit) {
  const char* e = at + 64;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eot = _mm_set1_epi8(kEndOfTextByte);
  const __m128i zero = _mm_setzero_si128();
  // The least of a byte and its differences from an LF and a 1A is 0
  // where it is one of the three.
  auto low = [&](const char* p) {
    __m128i m = _mm_set1_epi8(static_cast<char>(0xFF));
    for (int k = 0; k < 4; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      m = _mm_min_epu8(m,
                       _mm_min_epu8(x, _mm_min_epu8(_mm_xor_si128(x, lf), _mm_xor_si128(x, eot))));
    }
    return m;
  };
  while (limit - e >= 128 &&
         _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(low(e), low(e + 64)), zero)) == 0)
    e += 128;
  if (limit - e >= 64 && _mm_movemask_epi8(_mm_cmpeq_epi8(low(e), zero)) == 0) e += 64;
#else
  for (; limit - e >= 64; e += 64) {
    bool nul;
    if (LineMasks64(e, &nul).lf != 0 || nul) break;
  }
#endif
  return e;
}

#if defined(DOVI_HAVE_AVX2_PATH)
__attribute__((target(DOVI_AVX2_TARGET), noinline)) inline const char* LfFreeRunAvx2(
    const char* at, const char* limit) {
  const char* e = at + 64;
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i eot = _mm256_set1_epi8(kEndOfTextByte);
  auto low1 = [&](__m256i x) __attribute__((target(DOVI_AVX2_TARGET), always_inline)) {
    return _mm256_min_epu8(x, _mm256_min_epu8(_mm256_xor_si256(x, lf), _mm256_xor_si256(x, eot)));
  };
  auto low = [&](const char* p) __attribute__((target(DOVI_AVX2_TARGET), always_inline)) {
    return _mm256_min_epu8(low1(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                           low1(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))));
  };
  auto none = [](__m256i m) __attribute__((target(DOVI_AVX2_TARGET), always_inline)) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())) == 0;
  };
  while (limit - e >= 256 && none(_mm256_min_epu8(_mm256_min_epu8(low(e), low(e + 64)),
                                                  _mm256_min_epu8(low(e + 128), low(e + 192)))))
    e += 256;
  while (limit - e >= 64 && none(low(e))) e += 64;
  return e;
}

__attribute__((target(DOVI_AVX512_TARGET), noinline)) inline const char* LfFreeRunAvx512(
    const char* at, const char* limit) {
  const char* e = at + 64;
  const __m512i lf = _mm512_set1_epi8('\n');
  const __m512i eot = _mm512_set1_epi8(kEndOfTextByte);
  auto low = [&](const char* p) __attribute__((target(DOVI_AVX512_TARGET), always_inline)) {
    const __m512i x = _mm512_loadu_si512(p);
    return _mm512_min_epu8(x, _mm512_min_epu8(_mm512_xor_si512(x, lf), _mm512_xor_si512(x, eot)));
  };
  auto none = [](__m512i m) __attribute__((target(DOVI_AVX512_TARGET), always_inline)) {
    return _mm512_testn_epi8_mask(m, m) == 0;
  };
  while (limit - e >= 256 && none(_mm512_min_epu8(_mm512_min_epu8(low(e), low(e + 64)),
                                                  _mm512_min_epu8(low(e + 128), low(e + 192)))))
    e += 256;
  while (limit - e >= 64 && none(low(e))) e += 64;
  return e;
}
#endif

// Without a popcount instruction in the baseline, the compiler would call
// a library function for every block.
inline int PopCount(uint64_t x) {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
#endif
}

// memchr for a chunk's short window: the library's call costs more than
// the search. With `nul`, also the offset of the first NUL seen before the
// search stops (n when none), from the same loads.
inline __attribute__((always_inline)) const char* FindLf(const char* p, size_t n,
                                                         size_t* nul = nullptr) {
  size_t i = 0;
  if (nul != nullptr) *nul = n;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (nul != nullptr && *nul == n) {
      int z = _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero));
      if (z != 0) *nul = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(z)));
    }
    int m = _mm_movemask_epi8(_mm_cmpeq_epi8(v, lf));
    if (m != 0) return p + i + __builtin_ctz(static_cast<unsigned>(m));
  }
#endif
  for (; i < n; ++i) {
    if (nul != nullptr && p[i] == '\0' && *nul == n) *nul = i;
    if (p[i] == '\n') return p + i;
  }
  return nullptr;
}

#endif  // DOVI_ENGINE_READING_BYTE_MASKS_H
