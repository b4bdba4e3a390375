#include "engine/inputs/log_decoder.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "engine/inputs/cp932_blocks.h"

namespace {

// A table entry: the CP932 bytes of one character in the order they are
// written, the second 0 for a single byte; or one of the values below,
// which no CP932 character has. A character whose CP932 form would be the
// single byte 00 reads as never asked and is asked again; ASCII never
// reaches the tables.
constexpr uint16_t kNotAsked = 0;
constexpr uint16_t kNoCp932 = 0xFFFF;  // CP932 cannot hold it: a mark
constexpr uint16_t kNothing = 0xFFFE;  // the library drops it

// Filled as characters are met, by whichever decoder meets them first.
// Every decoder asks the same library and stores the same value, so a
// race only asks twice.
// UTF-8: two-byte and three-byte sequences by code point, so that the
// characters a text uses share cache lines as far as they can (kanji
// close in use are mostly close in code); the three-byte sequences'
// overlong forms and surrogates have entries that are never asked, and so
// go the plain way, which rejects them.
std::atomic<uint16_t> g_utf8TwoTable[0x800];
// Each of the two tables the block steps read has two entries more, past
// every index a sequence gives: the AVX2 steps read four bytes for an
// entry, and their lanes past a run read the first of the two, which
// holds a two-byte character's entry (any: it is never written out), so
// that the whole group is checked at once. Every converter stores it
// before it converts, the same value, so the tables stay in zeroed memory.
constexpr uint32_t kUtf8Spare = 1u << 16;
constexpr uint32_t kEucSpare = 1u << 14;
constexpr uint16_t kSpareEntry = 0x4081;  // 81 40, a two-byte character
struct Utf8ThreeTable {
  std::atomic<uint16_t> entries[kUtf8Spare];
  std::atomic<uint16_t> spare[2];
  std::atomic<uint16_t>& operator[](uint32_t i) { return entries[i]; }
};
struct Euc0208Table {
  std::atomic<uint16_t> entries[kEucSpare];
  std::atomic<uint16_t> spare[2];
  std::atomic<uint16_t>& operator[](uint32_t i) { return entries[i]; }
};
static_assert(offsetof(Utf8ThreeTable, spare) == 2 * kUtf8Spare, "the spare entries follow");
static_assert(offsetof(Euc0208Table, spare) == 2 * kEucSpare, "the spare entries follow");
Utf8ThreeTable g_utf8ThreeTable;
// EUC-JP: the JIS X 0208 plane (two bytes A1-FE) and the JIS X 0212
// plane (8F and two bytes A1-FE), each by the low seven bits of its two
// bytes (EucIndex), and the half-width forms (8E and one byte A1-FE) by
// the low seven bits of theirs. Entries of other bytes are never asked.
Euc0208Table g_euc0208Table;
std::atomic<uint16_t> g_euc0212Table[1u << 14];
std::atomic<uint16_t> g_eucKanaTable[1u << 7];

inline uint32_t EucIndex(unsigned first, unsigned second) {
  return ((first & 0x7Fu) << 7) | (second & 0x7Fu);
}

uint16_t Load(const std::atomic<uint16_t>& slot) { return slot.load(std::memory_order_relaxed); }

inline bool InEucRange(unsigned b) { return b - 0xA1u < 94u; }

// The four bytes at `p`, the first in the lowest 8 bits.
inline uint32_t Load32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A three-byte sequence's table index, its code point, from its bytes as
// Load32 gives them.
inline uint32_t ThreeByteIndex(uint32_t w) {
  return ((w & 0x0Fu) << 12) | ((w >> 2) & 0xFC0u) | ((w >> 16) & 0x3Fu);
}

#if defined(DOVI_HAVE_AVX2_PATH)
// Read from `lanes + 32 - n`, eight lanes at a time: 0 in the first n
// lanes, all ones past them, for runs of up to 32 characters.
struct LanesFrom {
  int32_t lanes[64];
  constexpr LanesFrom() : lanes() {
    for (int i = 32; i < 64; ++i) lanes[i] = -1;
  }
};
alignas(64) constexpr LanesFrom kLanesFrom;

// The entries at the eight indices, in order, of which those whose lane
// in `past` is 0 are a run's characters; the others read the table's
// spare entry (`spare` is its index), which is at hand and passes the
// check. Each
// entry is read as the low half of four bytes, which the entry after it,
// or the second spare, completes. The entries are 16-bit aligned, so the
// processor reads each whole, as an atomic load does; and a value being
// stored by another decoder meanwhile is read as 0 or as the one value
// every decoder stores there.
__attribute__((target(DOVI_AVX2_TARGET))) inline __m128i Gather(const std::atomic<uint16_t>* table,
                                                                __m256i index, const int32_t* past,
                                                                uint32_t spare) {
  static_assert(sizeof(std::atomic<uint16_t>) == 2, "the entries are read as 16-bit values");
  index = _mm256_blendv_epi8(index, _mm256_set1_epi32(static_cast<int>(spare)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(past)));
  const __m256i got = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 2);
  // The low halves together within each 128-bit half, then the halves'
  // first quarters together.
  const __m256i low = _mm256_shuffle_epi8(
      got, _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8,
                            9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(low, 0x08));
}
#endif

// The block steps of one encoding: the size of the multi-byte characters
// they take, and the table entry of one.
struct Utf8Blocks {
  static constexpr bool kUtf8 = true;
  static constexpr size_t kSize = 3;
  static inline __attribute__((always_inline)) uint16_t Entry(const unsigned char* p) {
    return Load(g_utf8ThreeTable[ThreeByteIndex(Load32(p))]);
  }
#if defined(DOVI_HAVE_AVX2_PATH)
  // The entries of the eight characters from `p`, gathered, of which
  // those whose lane in `past` is 0 are used; reads 28 bytes from `p`.
  static inline __attribute__((target(DOVI_AVX2_TARGET))) __m128i Entries8Avx2(
      const unsigned char* p, const int32_t* past) {
    // Characters 0 to 3 in the low half, 4 to 7 in the high half, each
    // one's three bytes in a 32-bit lane.
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i w = _mm256_shuffle_epi8(bytes, spread);
    // The code point: the lead's four bits and the others' six, put
    // together by two multiply-adds: 64 times the lead's plus the second's
    // in one 16-bit half and the third's in the other, then 64 times the
    // first half plus the second.
    const __m256i bits = _mm256_and_si256(w, _mm256_set1_epi32(0x003F3F0F));
    const __m256i pairs = _mm256_maddubs_epi16(bits, _mm256_set1_epi32(0x00010140));
    const __m256i index = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010040));
    return Gather(g_utf8ThreeTable.entries, index, past, kUtf8Spare);
  }
#endif
};

struct EucJpBlocks {
  static constexpr bool kUtf8 = false;
  static constexpr size_t kSize = 2;
  static inline __attribute__((always_inline)) uint16_t Entry(const unsigned char* p) {
    return Load(g_euc0208Table[EucIndex(p[0], p[1])]);
  }
#if defined(DOVI_HAVE_AVX2_PATH)
  // As for UTF-8; reads 16 bytes from `p`.
  static inline __attribute__((target(DOVI_AVX2_TARGET))) __m128i Entries8Avx2(
      const unsigned char* p, const int32_t* past) {
    // 128 times the first byte's low seven bits plus the second's.
    const __m128i bits =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16(0x7F7F));
    const __m256i index = _mm256_cvtepu16_epi32(_mm_maddubs_epi16(_mm_set1_epi16(0x0180), bits));
    return Gather(g_euc0208Table.entries, index, past, kEucSpare);
  }
#endif
};

// A block step reads up to 4 bytes past the block (and the AVX2 steps,
// which take eight characters at a time, up to 7 characters and 4 bytes)
// and writes up to 7 characters' two bytes past what the block gives.
constexpr size_t kBlockInput = cp932_blocks::kBlock + 15 * 3 + 4;
constexpr size_t kBlockRoom = cp932_blocks::kBlock + 15 * 2;

#if defined(DOVI_HAVE_AVX2_PATH)
// Writes the eight entries `e` and returns what is left of each after
// taking off the range of two-byte characters that the table knows: all
// zero when they all are.
__attribute__((target(DOVI_AVX2_TARGET))) inline __m128i PutTwoByte8(__m128i e, char* q) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), e);
  // 100 to FFFD moved to 0 to FEFD; below 100 (a single byte, or not
  // asked) and above FFFD (a mark or nothing) go past it.
  const __m128i off = _mm_sub_epi16(e, _mm_set1_epi16(0x100));
  return _mm_subs_epu16(off, _mm_set1_epi16(static_cast<short>(0xFFFD - 0x100)));
}

__attribute__((target(DOVI_AVX2_TARGET))) inline bool AllZero(__m128i x) {
  return _mm_testz_si128(x, x) != 0;
}
#endif

// Writes the two bytes of each of the `n` characters from `p`; false,
// with what was written to be written again, unless all of them are
// two-byte characters that the table knows. With AVX2 eight at a time,
// their entries gathered; else one by one, with no test on the way.
template <class Masks, class Blocks>
inline __attribute__((always_inline)) bool TwoByteChars(const unsigned char* p, unsigned n,
                                                        char* q) {
#if defined(DOVI_HAVE_AVX2_PATH) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if constexpr (std::is_same<Masks, cp932_blocks::Avx2Masks>::value) {
    // The first sixteen whether or not there are so many: a loop that
    // ends after one group or after two would be mispredicted at nearly
    // every run.
    const int32_t* past = kLanesFrom.lanes + 32 - n;
    __m128i bad = PutTwoByte8(Blocks::Entries8Avx2(p, past), q);
    bad = _mm_or_si128(bad,
                       PutTwoByte8(Blocks::Entries8Avx2(p + 8 * Blocks::kSize, past + 8), q + 16));
    for (unsigned j = 16; j < n; j += 8) {
      bad = _mm_or_si128(
          bad, PutTwoByte8(Blocks::Entries8Avx2(p + j * Blocks::kSize, past + j), q + 2 * j));
    }
    return AllZero(bad);
  }
#endif
  uint32_t worst = 0;
  for (unsigned j = 0; j < n; ++j) {
    const uint16_t entry = Blocks::Entry(p + j * Blocks::kSize);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(q + 2 * j, &entry, 2);
#else
    q[2 * j] = static_cast<char>(entry & 0xFF);
    q[2 * j + 1] = static_cast<char>(entry >> 8);
#endif
    const uint32_t off = static_cast<uint16_t>(entry - 0x100u);
    worst = off > worst ? off : worst;
  }
  return worst <= kNothing - 1u - 0x100u;
}

// Converts a run of ASCII and a run of multi-byte characters, where there
// is input and room for a whole block; false at the first character that
// the block steps do not take or the table does not know.
template <class Masks, class Blocks>
inline __attribute__((always_inline)) bool BlockStep(const unsigned char*& in, char*& o) {
  // The mask functions are called here, not through a helper, so that
  // the AVX2 ones are inlined into the AVX2 caller.
  cp932_blocks::BlockRuns runs;
  if constexpr (Blocks::kUtf8) {
    runs = cp932_blocks::Utf8Runs(Masks::Utf8(in));
  } else {
    runs = cp932_blocks::EucRuns(Masks::Euc(in));
  }
  Masks::Copy(in, o);
  in += runs.ascii;
  o += runs.ascii;
  if (runs.chars == 0) return runs.ascii != 0;
  if (TwoByteChars<Masks, Blocks>(in, runs.chars, o)) {
    in += runs.bytes;
    o += 2 * runs.chars;
    return true;
  }
  // A single-byte character among them, or one the table does not
  // know: one by one, up to the first unknown.
  for (unsigned j = 0; j < runs.chars; ++j) {
    const uint16_t entry = Blocks::Entry(in);
    if (static_cast<uint16_t>(entry - 1u) >= kNothing - 1u) return false;
    o[0] = static_cast<char>(entry & 0xFF);
    o[1] = static_cast<char>(entry >> 8);
    o += entry > 0xFF ? 2 : 1;
    in += Blocks::kSize;
  }
  return true;
}

inline bool BlockRoom(const unsigned char* in, const unsigned char* end, const char* o,
                      const char* outEnd) {
  return static_cast<size_t>(end - in) >= kBlockInput &&
         static_cast<size_t>(outEnd - o) >= kBlockRoom;
}

// Block steps while there is input and room for a whole block, up to the
// first character that they do not take or the table does not know.
template <class Masks, class Blocks>
inline __attribute__((always_inline)) void BlockSteps(const unsigned char*& inOut,
                                                      const unsigned char* end, char*& out,
                                                      char* outEnd) {
  // In locals: the stores through `o` could otherwise change them.
  const unsigned char* in = inOut;
  char* o = out;
  while (BlockRoom(in, end, o, outEnd) && BlockStep<Masks, Blocks>(in, o)) {
  }
  inOut = in;
  out = o;
}

#if defined(__SSE2__)
using BaselineMasks = cp932_blocks::Sse2Masks;
#else
using BaselineMasks = cp932_blocks::PortableMasks;
#endif

template <class Blocks>
void BaselineBlockSteps(const unsigned char*& in, const unsigned char* end, char*& o,
                        char* outEnd) {
  BlockSteps<BaselineMasks, Blocks>(in, end, o, outEnd);
}

#if defined(DOVI_HAVE_AVX2_PATH)
template <class Blocks>
__attribute__((target(DOVI_AVX2_TARGET), flatten)) void Avx2BlockSteps(const unsigned char*& in,
                                                                       const unsigned char* end,
                                                                       char*& o, char* outEnd) {
  BlockSteps<cp932_blocks::Avx2Masks, Blocks>(in, end, o, outEnd);
}
#endif
#if defined(DOVI_HAVE_AVX2_PATH)
// GCC 12's AVX-512 headers leave the unused half of some conversions
// undefined on purpose, and warn about it where they are inlined.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The kana and the CJK punctuation, U+3000 to U+30FF, are about two
// thirds of the characters of Japanese text: their entries are copied
// into registers when the block steps start, and looked up there by
// permutes. A gather costs about as much whether its lanes are used or
// masked off, so only the other characters are gathered, packed into as
// few lanes as they take. An entry copied before its character was first met is 0, which
// sends the block the plain way, where the table is read again.
constexpr uint32_t kHotFirst = 0x3000;
struct HotEntries {
  __m512i part[8];  // 32 entries each
};

// Read as plain memory, as the gathers read the table (see Gather).
__attribute__((target(DOVI_AVX512_VBMI2_TARGET))) inline HotEntries LoadHotEntries() {
  HotEntries hot;
  for (int j = 0; j < 8; ++j) {
    hot.part[j] = _mm512_loadu_si512(g_utf8ThreeTable.entries + kHotFirst + 32 * j);
  }
  return hot;
}

// The entries of the `n` code points in the 16-bit lanes of `point`.
__attribute__((target(DOVI_AVX512_VBMI2_TARGET))) inline __m512i Utf8Entries512(
    __m512i point, unsigned n, const HotEntries& hot) {
  const __m512i low = _mm512_and_si512(point, _mm512_set1_epi16(0xFF));
  const __m512i e0 = _mm512_permutex2var_epi16(hot.part[0], low, hot.part[1]);
  const __m512i e1 = _mm512_permutex2var_epi16(hot.part[2], low, hot.part[3]);
  const __m512i e2 = _mm512_permutex2var_epi16(hot.part[4], low, hot.part[5]);
  const __m512i e3 = _mm512_permutex2var_epi16(hot.part[6], low, hot.part[7]);
  const __mmask32 bit6 = _mm512_test_epi16_mask(low, _mm512_set1_epi16(0x40));
  const __mmask32 bit7 = _mm512_test_epi16_mask(low, _mm512_set1_epi16(0x80));
  const __m512i hotEntries = _mm512_mask_mov_epi16(_mm512_mask_mov_epi16(e0, bit6, e1), bit7,
                                                   _mm512_mask_mov_epi16(e2, bit6, e3));
  const __mmask32 other =
      static_cast<__mmask32>(_bzhi_u32(~0u, n)) &
      ~_mm512_cmpeq_epi16_mask(_mm512_srli_epi16(point, 8),
                               _mm512_set1_epi16(static_cast<short>(kHotFirst >> 8)));
  if (other == 0) return hotEntries;
  const int* table = reinterpret_cast<const int*>(g_utf8ThreeTable.entries);
  const unsigned m = static_cast<unsigned>(__builtin_popcount(other));
  const __m512i packed = _mm512_maskz_compress_epi16(other, point);
  __m512i gathered;
  if (m <= 8) {
    // The lanes past them read the spare entry.
    const __m256i index = _mm256_mask_mov_epi32(
        _mm256_set1_epi32(static_cast<int>(kUtf8Spare)), static_cast<__mmask8>(_bzhi_u32(~0u, m)),
        _mm256_cvtepu16_epi32(_mm512_castsi512_si128(packed)));
    const __m256i got = _mm256_i32gather_epi32(table, index, 2);
    gathered = _mm512_castsi256_si512(_mm256_castsi128_si256(_mm256_cvtepi32_epi16(got)));
  } else {
    const __m512i got0 = _mm512_mask_i32gather_epi32(
        _mm512_setzero_si512(), static_cast<__mmask16>(_bzhi_u32(~0u, m)),
        _mm512_cvtepu16_epi32(_mm512_castsi512_si256(packed)), table, 2);
    __m256i got1 = _mm256_setzero_si256();
    if (m > 16) {
      got1 = _mm512_cvtepi32_epi16(_mm512_mask_i32gather_epi32(
          _mm512_setzero_si512(), static_cast<__mmask16>(_bzhi_u32(~0u, m - 16)),
          _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(packed, 1)), table, 2));
    }
    gathered = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(got0)), got1, 1);
  }
  return _mm512_mask_expand_epi16(hotEntries, other, gathered);
}

// A whole 64-byte block of UTF-8 at once, where all of it up to its last
// whole character is ASCII and three-byte sequences: the sequences' bytes
// are packed together, their entries looked up, put where each lead
// stood, and the block packed into its output, each sequence's third
// byte dropped. Taken in two halves, so that the next block's entries are
// on their way while this one is written (the gathers' wait is the
// longest in a step): Utf8BlockEntries reads the block and looks its
// entries up, Utf8BlockPut checks and writes them.
struct Utf8BlockLookup {
  __m512i block;
  __m512i entries;
  uint64_t ascii;
  uint64_t leads;
  uint64_t prefix;
  unsigned taken;  // 0 where the block holds anything else
  unsigned n;      // its sequences
};

__attribute__((target(DOVI_AVX512_VBMI2_TARGET))) inline Utf8BlockLookup Utf8BlockEntries(
    const unsigned char* in, const HotEntries& hot) {
  Utf8BlockLookup s;
  s.block = _mm512_loadu_si512(in);
  s.ascii = ~static_cast<uint64_t>(_mm512_movepi8_mask(s.block));
  const uint64_t lead =
      _mm512_cmpeq_epi8_mask(_mm512_and_si512(s.block, _mm512_set1_epi8(static_cast<char>(0xF0))),
                             _mm512_set1_epi8(static_cast<char>(0xE0)));
  // 80 to BF are the signed bytes below C0.
  const uint64_t cont = _mm512_cmplt_epi8_mask(s.block, _mm512_set1_epi8(static_cast<char>(0xC0)));
  const uint64_t whole = lead & (cont >> 1) & (cont >> 2);
  const uint64_t covered = s.ascii | whole | (whole << 1) | (whole << 2);
  // Where the block's whole characters end is read off its last two
  // bytes alone, so that the next block's load waits for little: a lead
  // there begins a character that the block cuts.
  const unsigned taken = (in[63] & 0xF0) == 0xE0 ? 63 : (in[62] & 0xF0) == 0xE0 ? 62 : 64;
  s.prefix = _bzhi_u64(~uint64_t{0}, taken);
  s.taken = (covered & s.prefix) == s.prefix ? taken : 0;
  s.leads = whole & s.prefix;
  s.n = static_cast<unsigned>(__builtin_popcountll(s.leads));
  s.entries = _mm512_setzero_si512();
  if (s.taken == 0 || s.leads == 0) return s;
  // Each sequence's three bytes packed, and its code point from them in
  // a 16-bit lane, as ThreeByteIndex takes it.
  const __m512i b0 =
      _mm512_cvtepu8_epi16(_mm512_castsi512_si256(_mm512_maskz_compress_epi8(s.leads, s.block)));
  const __m512i b1 = _mm512_cvtepu8_epi16(
      _mm512_castsi512_si256(_mm512_maskz_compress_epi8(s.leads << 1, s.block)));
  const __m512i b2 = _mm512_cvtepu8_epi16(
      _mm512_castsi512_si256(_mm512_maskz_compress_epi8(s.leads << 2, s.block)));
  const __m512i point = _mm512_or_si512(
      _mm512_or_si512(_mm512_slli_epi16(b0, 12),
                      _mm512_slli_epi16(_mm512_and_si512(b1, _mm512_set1_epi16(0x3F)), 6)),
      _mm512_and_si512(b2, _mm512_set1_epi16(0x3F)));
  s.entries = Utf8Entries512(point, s.n, hot);
  return s;
}

// Writes the block that Utf8BlockEntries read; false, with nothing taken,
// where it holds anything else or an entry is no two-byte character the
// table knows.
__attribute__((target(DOVI_AVX512_VBMI2_TARGET))) inline bool Utf8BlockPut(const Utf8BlockLookup& s,
                                                                           const unsigned char*& in,
                                                                           char*& o) {
  if (s.taken == 0) return false;
  if (s.leads != 0) {
    // 100 to FFFD: a two-byte character.
    const __mmask32 lanes = static_cast<__mmask32>(_bzhi_u32(~0u, s.n));
    const __mmask32 good =
        _mm512_mask_cmple_epu16_mask(lanes, _mm512_sub_epi16(s.entries, _mm512_set1_epi16(0x100)),
                                     _mm512_set1_epi16(static_cast<short>(0xFFFD - 0x100)));
    if (good != lanes) return false;
    // The entries' two bytes where each lead and the byte after it stood.
    const __m512i placed = _mm512_mask_mov_epi8(
        _mm512_maskz_expand_epi8(s.leads | (s.leads << 1), s.entries), s.ascii & s.prefix, s.block);
    const uint64_t keep = s.prefix & (s.ascii | s.leads | (s.leads << 1));
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(keep, placed));
  } else {
    _mm512_storeu_si512(o, s.block);
  }
  in += s.taken;
  o += s.taken - s.n;
  return true;
}

// The UTF-8 block steps with AVX-512: a whole block where it can, else
// the AVX2 step's runs, which take what comes before a character that
// neither takes.
__attribute__((target(DOVI_AVX512_VBMI2_TARGET), flatten)) void Avx512Utf8BlockSteps(
    const unsigned char*& inOut, const unsigned char* end, char*& out, char* outEnd) {
  const unsigned char* in = inOut;
  char* o = out;
  const HotEntries hot = LoadHotEntries();
  while (BlockRoom(in, end, o, outEnd)) {
    Utf8BlockLookup now = Utf8BlockEntries(in, hot);
    // The next block's entries are looked up before this one is written;
    // where this one goes the other way, they are dropped.
    for (;;) {
      const unsigned char* next = in + now.taken;
      const bool more = now.taken != 0 && BlockRoom(next, end, o + (now.taken - now.n), outEnd);
      Utf8BlockLookup after;
      if (more) after = Utf8BlockEntries(next, hot);
      if (!Utf8BlockPut(now, in, o)) {
        if (!BlockStep<cp932_blocks::Avx2Masks, Utf8Blocks>(in, o)) goto done;
        break;
      }
      if (!more) break;
      now = after;
    }
  }
done:
  inOut = in;
  out = o;
}
#pragma GCC diagnostic pop
#endif
}  // namespace

Cp932Converter::Cp932Converter(LogEncoding encoding) : encoding_(encoding) {
  std::atomic<uint16_t>& spare =
      encoding == LogEncoding::kUtf8 ? g_utf8ThreeTable.spare[0] : g_euc0208Table.spare[0];
  spare.store(kSpareEntry, std::memory_order_relaxed);
}

uint16_t Cp932Converter::Ask(const char* bytes, size_t size) {
  if (!iconv_.IsOpen() &&
      !iconv_.Open("CP932", encoding_ == LogEncoding::kUtf8 ? "UTF-8" : "EUC-JP-MS")) {
    failed_ = true;
    return kNoCp932;
  }
  iconv_.Reset();
  char* in = const_cast<char*>(bytes);
  size_t inLeft = size;
  char result[8];
  char* o = result;
  size_t outLeft = sizeof result;
  if (iconv_.Convert(&in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
      iconv_.Finish(&o, &outLeft) == static_cast<size_t>(-1)) {
    return kNoCp932;
  }
  const size_t n = sizeof result - outLeft;
  const unsigned char* r = reinterpret_cast<const unsigned char*>(result);
  if (n == 0) return kNothing;
  if (n == 1) return r[0];
  // CP932 has no longer forms; should the library give one, it is no
  // character this program can count.
  if (n > 2) return kNoCp932;
  return static_cast<uint16_t>(r[0] | (r[1] << 8));
}

void Cp932Converter::Mark(char*& o, uint64_t at) {
  o[0] = kGetaMark[0];
  o[1] = kGetaMark[1];
  o += 2;
  if (replaced_.count == 0) replaced_.first = at;
  ++replaced_.count;
}

void Cp932Converter::Put(uint16_t entry, char*& o, uint64_t at) {
  if (entry == kNoCp932) {
    Mark(o, at);
  } else if (entry != kNothing) {
    o[0] = static_cast<char>(entry & 0xFF);
    o[1] = static_cast<char>(entry >> 8);
    o += entry > 0xFF ? 2 : 1;
  }
}

size_t Cp932Converter::Convert(const unsigned char** in, const unsigned char* end, bool final,
                               char* out, char* outEnd, uint64_t offset) {
  if (failed_) return 0;
  return encoding_ == LogEncoding::kUtf8
             ? Run<Utf8Blocks, &Cp932Converter::Utf8Unit>(in, end, final, out, outEnd, offset)
             : Run<EucJpBlocks, &Cp932Converter::EucJpUnit>(in, end, final, out, outEnd, offset);
}

Cp932Converter::Step Cp932Converter::Utf8Unit(const unsigned char* in, const unsigned char* end,
                                              bool final, char* o, uint64_t at) {
  const Step stay{in, o};
  const unsigned b0 = in[0];
  if (b0 < 0x80) {
    *o++ = static_cast<char>(b0);
    ++in;
    return {in, o};
  }
  int lead;
  unsigned low, high;
  if (!Utf8Lead(b0, &lead, &low, &high)) {
    Mark(o, at);
    ++in;
    return {in, o};
  }
  const size_t length = static_cast<size_t>(lead);
  uint32_t cp = b0 & (0x7Fu >> length);
  for (size_t k = 1; k < length; ++k) {
    if (in + k >= end) {
      if (!final) return stay;
      // Cut by the end of the text: what there is makes one mark.
      Mark(o, at);
      in += k;
      return {in, o};
    }
    const unsigned b = in[k];
    if (b < low || b > high) {
      Mark(o, at);
      in += k;
      return {in, o};
    }
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (length <= 3) {
    std::atomic<uint16_t>& slot =
        length == 2 ? g_utf8TwoTable[cp]
                    : g_utf8ThreeTable[ThreeByteIndex(b0 | (static_cast<uint32_t>(in[1]) << 8) |
                                                      (static_cast<uint32_t>(in[2]) << 16))];
    uint16_t entry = Load(slot);
    if (entry == kNotAsked) {
      entry = Ask(reinterpret_cast<const char*>(in), length);
      if (failed_) return stay;
      slot.store(entry, std::memory_order_relaxed);
    }
    Put(entry, o, at);
  } else {
    // Past the table: CP932 holds none of these, but the library is asked
    // all the same, as it drops some.
    const uint16_t entry = Ask(reinterpret_cast<const char*>(in), length);
    if (failed_) return stay;
    Put(entry, o, at);
  }
  in += length;
  return {in, o};
}

Cp932Converter::Step Cp932Converter::EucJpUnit(const unsigned char* in, const unsigned char* end,
                                               bool final, char* o, uint64_t at) {
  const Step stay{in, o};
  const unsigned b0 = in[0];
  if (b0 < 0x80) {
    *o++ = static_cast<char>(b0);
    ++in;
    return {in, o};
  }
  // A lead byte and one or two bytes A1 to FE.
  size_t length;
  if (b0 == 0x8E) {
    length = 2;
  } else if (b0 == 0x8F) {
    length = 3;
  } else if (InEucRange(b0)) {
    length = 2;
  } else {
    Mark(o, at);
    ++in;
    return {in, o};
  }
  for (size_t k = 1; k < length; ++k) {
    if (in + k >= end) {
      if (!final) return stay;
      Mark(o, at);
      in += k;
      return {in, o};
    }
    if (!InEucRange(in[k])) {
      Mark(o, at);
      in += k;
      return {in, o};
    }
  }
  std::atomic<uint16_t>& slot = b0 == 0x8E   ? g_eucKanaTable[in[1] & 0x7Fu]
                                : b0 == 0x8F ? g_euc0212Table[EucIndex(in[1], in[2])]
                                             : g_euc0208Table[EucIndex(b0, in[1])];
  uint16_t entry = Load(slot);
  if (entry == kNotAsked) {
    entry = Ask(reinterpret_cast<const char*>(in), length);
    if (failed_) return stay;
    slot.store(entry, std::memory_order_relaxed);
  }
  Put(entry, o, at);
  in += length;
  return {in, o};
}

template <class Blocks, Cp932Converter::Unit unit>
size_t Cp932Converter::Run(const unsigned char** inOut, const unsigned char* end, bool final,
                           char* out, char* outEnd, uint64_t offset) {
  const unsigned char* const start = *inOut;
  const unsigned char* in = start;
  char* o = out;
  // The widest set converts whole blocks of UTF-8; EUC-JP, and UTF-8 with
  // the reading's AVX-512, take the AVX2 steps there.
  const VectorSet set = VectorSetInUse();
  for (;;) {
#if defined(DOVI_HAVE_AVX2_PATH)
    if (Blocks::kUtf8 && set == VectorSet::kAvx512Vbmi2) {
      Avx512Utf8BlockSteps(in, end, o, outEnd);
    } else if (set != VectorSet::kBaseline) {
      Avx2BlockSteps<Blocks>(in, end, o, outEnd);
    } else {
      BaselineBlockSteps<Blocks>(in, end, o, outEnd);
    }
#else
    (void)set;
    BaselineBlockSteps<Blocks>(in, end, o, outEnd);
#endif
    if (static_cast<size_t>(end - in) < kBlockInput ||
        static_cast<size_t>(outEnd - o) < kBlockRoom) {
      break;
    }
    // One sequence the plain way; it may write more than it reads.
    const Step step = (this->*unit)(in, end, final, o, offset + static_cast<uint64_t>(in - start));
    if (step.in == in) break;
    in = step.in;
    o = step.out;
  }
  // The last bytes, too few for a block, and the cut sequence at the end.
  while (in < end && outEnd - o >= 2 && !failed_) {
    const Step step = (this->*unit)(in, end, final, o, offset + static_cast<uint64_t>(in - start));
    if (step.in == in) break;
    in = step.in;
    o = step.out;
  }
  *inOut = in;
  return static_cast<size_t>(o - out);
}

bool ConvertToCp932(LogEncoding encoding, const char* text, size_t size, std::string* out,
                    ReplacementCount* replaced, uint64_t offset) {
  Cp932Converter converter(encoding);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = in + size;
  char buffer[4096];
  while (in < end) {
    const uint64_t at =
        offset + static_cast<uint64_t>(in - reinterpret_cast<const unsigned char*>(text));
    const size_t n = converter.Convert(&in, end, true, buffer, buffer + sizeof buffer, at);
    if (converter.failed()) return false;
    out->append(buffer, n);
  }
  if (replaced != nullptr) *replaced = converter.replaced();
  return true;
}

void LogDecoder::Attach(TextInputStream* raw, LogEncoding encoding) {
  raw_ = raw;
  converter_.reset(new (std::nothrow) Cp932Converter(encoding));
  skip_ = 0;
  checkMark_ = encoding == LogEncoding::kUtf8 && raw->Tell() == 0;
  endPassed_ = false;
  failed_ = converter_ == nullptr;
  pendingSize_ = pendingPos_ = 0;
}

bool LogDecoder::OpenPart(const TextInputStream& file, uint64_t begin, uint64_t end,
                          LogEncoding encoding) {
  if (!own_.OpenPart(file, begin, end)) return false;
  Attach(&own_, encoding);
  return true;
}

ReplacementCount LogDecoder::replaced() const {
  return converter_ != nullptr ? converter_->replaced() : ReplacementCount{};
}

long LogDecoder::Read(char* out, size_t size) {
  if (failed_ || raw_ == nullptr) return -1;
  size_t done = 0;
  while (done < size) {
    if (pendingPos_ < pendingSize_) {
      out[done++] = pending_[pendingPos_++];
      continue;
    }
    if (checkMark_) {
      checkMark_ = false;
      raw_->Fill(3);
      if (raw_->WindowEnd() - raw_->WindowBegin() >= 3 &&
          std::memcmp(raw_->WindowBegin(), "\xEF\xBB\xBF", 3) == 0) {
        raw_->Consume(3);
      }
    }
    // A sequence has at most 4 bytes: with fewer in the window, the raw
    // bytes end there.
    raw_->Fill(4);
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(raw_->WindowBegin());
    const unsigned char* end = reinterpret_cast<const unsigned char*>(raw_->WindowEnd());
    // Too little room for a character goes through the pending bytes.
    const bool roomy = size - done >= 2;
    char* target = roomy ? out + done : pending_;
    size_t produced;
    if (begin == end) {
      if (raw_->Failed()) {
        failed_ = true;
        break;
      }
      if (!raw_->EndedEarly() || endPassed_) break;
      endPassed_ = true;
      target[0] = '\x1A';
      produced = 1;
    } else {
      const unsigned char* in = begin;
      produced = converter_->Convert(&in, end, end - begin < 4, target,
                                     target + (roomy ? size - done : 2), raw_->Tell());
      raw_->Consume(static_cast<size_t>(in - begin));
      if (converter_->failed()) {
        failed_ = true;
        break;
      }
    }
    if (skip_ > 0) {
      const size_t drop = skip_ < produced ? static_cast<size_t>(skip_) : produced;
      std::memmove(target, target + drop, produced - drop);
      produced -= drop;
      skip_ -= drop;
    }
    if (roomy) {
      done += produced;
    } else {
      pendingSize_ = produced;
      pendingPos_ = 0;
    }
  }
  if (done == 0 && failed_) return -1;
  return static_cast<long>(done);
}

bool KeptStart::Keep(TextInputStream* raw, size_t limit, StartLook* look) {
  raw_ = raw;
  kept_.reset(new (std::nothrow) char[limit]);
  size_ = pos_ = 0;
  whole_ = false;
  endPassed_ = false;
  if (!kept_) return false;
  while (size_ < limit && (look == nullptr || !look->settled())) {
    raw->Fill(1);
    const size_t avail = static_cast<size_t>(raw->WindowEnd() - raw->WindowBegin());
    if (avail == 0) {
      whole_ = true;
      break;
    }
    const size_t n = avail < limit - size_ ? avail : limit - size_;
    std::memcpy(kept_.get() + size_, raw->WindowBegin(), n);
    if (look != nullptr) look->Feed(raw->WindowBegin(), n);
    raw->Consume(n);
    size_ += n;
  }
  if (look != nullptr) look->Finish(whole_);
  return true;
}

long KeptStart::Read(char* out, size_t size) {
  if (raw_ == nullptr) return -1;
  if (pos_ < size_) {
    const size_t n = size < size_ - pos_ ? size : size_ - pos_;
    std::memcpy(out, kept_.get() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  raw_->Fill(1);
  const size_t avail = static_cast<size_t>(raw_->WindowEnd() - raw_->WindowBegin());
  if (avail > 0) {
    const size_t n = size < avail ? size : avail;
    std::memcpy(out, raw_->WindowBegin(), n);
    raw_->Consume(n);
    return static_cast<long>(n);
  }
  if (raw_->Failed()) return -1;
  if (raw_->EndedEarly() && !endPassed_) {
    endPassed_ = true;
    out[0] = '\x1A';
    return 1;
  }
  return 0;
}
