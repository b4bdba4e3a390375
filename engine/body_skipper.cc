#include "engine/body_skipper.h"

#include "engine/byte_masks.h"
#include "engine/header_layout.h"
#include "engine/log_analyzer.h"

namespace {

// The mask builders the body-line skipper is compiled with.
struct BaselineMasks {
  static inline __attribute__((always_inline)) ByteMasks Block(const char* at) {
    return Masks64(at);
  }
  static inline __attribute__((always_inline)) int Count(uint64_t x) { return PopCount(x); }
};

#if defined(DOVI_HAVE_AVX2_PATH)
struct Avx2Masks {
  static inline __attribute__((target("avx2,popcnt"))) ByteMasks Block(
      const char* at) {
    return Masks64Avx2(at);
  }
  static inline __attribute__((target("avx2,popcnt"))) int Count(uint64_t x) {
    return __builtin_popcountll(x);
  }
};
#endif

// The extent of the chunk the skipper stopped at, where it knows it: the
// chunk lies wholly in the buffer and holds no NUL.
struct KnownChunk {
  bool known;
  bool crlf;
  size_t produced, consumed;
};

// The skipper from p to limit: see SkipBodyThenReadChunk. Returns the next
// chunk's start; adds to `count` and `total`.
template <class M>
inline const char* SkipPlain(const char* p, const char* const limit, const size_t max,
                             int64_t& count, int64_t& total, KnownChunk& stop) {
  // Counts the chunks of the line from p to the LF at `lf`, one by one,
  // and moves p behind it. False, with p at that chunk, where a chunk may
  // be a header. The chunks are cut from the line's text view, where only
  // the CR right before the LF is gone, so raw and text offsets agree.
  auto line = [&](const char* lf) __attribute__((always_inline)) {
    size_t raw = static_cast<size_t>(lf - p) + 1;
    size_t text = raw >= 2 && lf[-1] == '\r' ? raw - 1 : raw;
    for (size_t off = 0; off < text;) {
      size_t len = text - off < max ? text - off : max;
      if (MayBeHeader(p + off, len)) {
        // Cut as NextChunk would cut it: the last chunk of the line takes
        // the dropped CR with it.
        const bool last = off + len == text;
        stop.known = true;
        stop.crlf = last && raw != text;
        stop.produced = len;
        stop.consumed = last ? raw - off : len;
        p += off;
        return false;
      }
      ++count;
      total += static_cast<int64_t>(len);
      off += len;
    }
    p = lf + 1;
    return true;
  };
  // One line after another at every LF of a mask of 64 bytes from `at`.
  auto lines = [&](const char* at, uint64_t lf) __attribute__((always_inline)) {
    for (; lf != 0; lf &= lf - 1) {
      if (!line(at + __builtin_ctzll(lf))) return false;
    }
    return true;
  };

  // Whole blocks of 64 bytes. Where every line that ends in a block is one
  // short chunk that cannot be a header, the block is counted by its bits
  // alone; any other block goes line by line. A NUL cuts a chunk's counted
  // length, so the line that holds one is left to ReadChunk.
  const char* b = p;
  uint64_t crBefore = 0;  // bit 0: the byte before b is a CR
  if (max >= 64) {
    for (; limit - b >= 64; b += 64) {
      ByteMasks m = M::Block(b);
      if (m.nul != 0) {
        lines(b, m.lf & ((m.nul & -m.nul) - 1));
        return p;
      }
      uint64_t prevCr = crBefore;
      crBefore = m.cr >> 63;
      if (m.lf == 0) continue;
      int first = __builtin_ctzll(m.lf);
      int last = 63 - __builtin_clzll(m.lf);
      // Lines after the first that end here are shorter than 64 bytes, so
      // each is one chunk; MayBeHeader needs a digit first, so a block
      // whose line starts hold none is all body lines.
      uint64_t innerStarts = (m.lf & ~(uint64_t{1} << last)) << 1;
      bool plain = static_cast<size_t>(b + first + 1 - p) <= max && !IsDigit(*p) &&
                   (innerStarts & m.digit) == 0;
      if (plain) {
        uint64_t pairs = m.lf & ((m.cr << 1) | prevCr);
        count += M::Count(m.lf);
        total += (b + last + 1 - p) - M::Count(pairs);
        p = b + last + 1;
      } else if (!lines(b, m.lf)) {
        return p;
      }
    }
  }
  // The rest, fewer than 64 bytes from b on, line by line.
  if (b < limit) {
    ByteMasks m = MasksTail(b, static_cast<size_t>(limit - b));
    lines(b, m.nul != 0 ? m.lf & ((m.nul & -m.nul) - 1) : m.lf);
  }
  return p;
}

const char* SkipPlainBaseline(const char* p, const char* limit, size_t max, int64_t& count,
                              int64_t& total, KnownChunk& stop) {
  return SkipPlain<BaselineMasks>(p, limit, max, count, total, stop);
}

#if defined(DOVI_HAVE_AVX2_PATH)
// Flattened: the AVX2 builders can only be inlined once the skipper is in
// a function compiled for AVX2.
__attribute__((target("avx2,popcnt"), flatten)) const char* SkipPlainAvx2(
    const char* p, const char* limit, size_t max, int64_t& count, int64_t& total,
    KnownChunk& stop) {
  return SkipPlain<Avx2Masks>(p, limit, max, count, total, stop);
}
#endif

// Set by tests so that the baseline scan runs on machines with AVX2 too.
bool g_baselineScanOnly = false;

}  // namespace

void UseBaselineBodyScanOnly(bool on) { g_baselineScanOnly = on; }

int SkipBodyThenReadChunk(TextInputStream& in, char* line, size_t capacity, int64_t* chunks,
                          int64_t* bytes, size_t* counted) {
  if (!in.IsOpen()) {
    *counted = 0;
    return 0;
  }
  const size_t max = kLineBufferSize - 1;
  const char* p = in.WindowBegin();  // the next chunk's start
  const char* const limit = in.WindowEnd();
  int64_t count = 0, total = 0;
  KnownChunk stop = {false, false, 0, 0};
#if defined(DOVI_HAVE_AVX2_PATH)
  if (!g_baselineScanOnly && HasAvx2()) {
    p = SkipPlainAvx2(p, limit, max, count, total, stop);
  } else {
    p = SkipPlainBaseline(p, limit, max, count, total, stop);
  }
#else
  p = SkipPlainBaseline(p, limit, max, count, total, stop);
#endif
  in.Consume(static_cast<size_t>(p - in.WindowBegin()));
  *chunks += count;
  *bytes += total;
  if (!stop.known) return in.ReadChunk(line, kLineBufferSize, counted);
  in.TakeChunk(line, capacity, ChunkExtent{stop.produced, stop.consumed, stop.crlf});
  // A chunk the skipper cut holds no NUL.
  *counted = stop.produced;
  return static_cast<int>(stop.produced);
}
