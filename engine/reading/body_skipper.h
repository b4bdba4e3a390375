// The body-line skipper: counts the plain body lines of a log straight in
// the stream's window, many at a time, and stops at the first chunk that
// MayBeHeader lets through, or that it cannot count unseen. Written as
// templates over the mask builder, so that the reading loop is compiled
// whole for each processor's masks and a header costs no calls to get at.
#ifndef DOVI_ENGINE_READING_BODY_SKIPPER_H
#define DOVI_ENGINE_READING_BODY_SKIPPER_H

#include <cstddef>
#include <cstdint>

#include "engine/reading/byte_masks.h"
#include "engine/reading/chunk_size.h"
#include "engine/reading/header_chunk.h"
#include "engine/reading/header_layout.h"
#include "engine/reading/text_stream.h"

// `state` carries the skipper's place in a block from one call to the
// next; start it empty for each stream.
struct BodyScanState {
  const char* block = nullptr;  // a block of the window, or none
  uint64_t lf = 0;              // its LFs not yet taken
  uint32_t generation = 0;      // the window's generation it belongs to
  uint64_t chunkStart = 0;      // file offset of the chunk last read
};
namespace body_scan {

// The mask builders the skipper is compiled with.
struct BaselineMasks {
  using Text = header_chunk::TextBytesBaseline;
  static inline __attribute__((always_inline)) LineMasks Block(const char* at, bool* nul) {
    return LineMasks64(at, nul);
  }
  static inline __attribute__((always_inline)) int Count(uint64_t x) { return PopCount(x); }
  static inline __attribute__((always_inline)) const char* LfFree(const char* at,
                                                                  const char* limit) {
    return LfFreeRun(at, limit);
  }
};

#if defined(DOVI_HAVE_AVX2_PATH)
struct Avx2Masks {
  using Text = header_chunk::TextBytesAvx2;
  static inline __attribute__((target(DOVI_AVX2_TARGET))) LineMasks Block(const char* at,
                                                                          bool* nul) {
    return LineMasks64Avx2(at, nul);
  }
  static inline __attribute__((target(DOVI_AVX2_TARGET))) int Count(uint64_t x) {
    return __builtin_popcountll(x);
  }
  static inline __attribute__((target(DOVI_AVX2_TARGET))) const char* LfFree(const char* at,
                                                                             const char* limit) {
    return LfFreeRunAvx2(at, limit);
  }
};
struct Avx512Masks {
  using Text = header_chunk::TextBytesAvx512;
  static inline __attribute__((target(DOVI_AVX512_TARGET))) LineMasks Block(const char* at,
                                                                            bool* nul) {
    return LineMasks64Avx512(at, nul);
  }
  static inline __attribute__((target(DOVI_AVX512_TARGET))) int Count(uint64_t x) {
    return __builtin_popcountll(x);
  }
  static inline __attribute__((target(DOVI_AVX512_TARGET))) const char* LfFree(const char* at,
                                                                               const char* limit) {
    return LfFreeRunAvx512(at, limit);
  }
};
#endif

enum class ScanStop {
  kCandidate,  // at a chunk that MayBeHeader lets through; its extent is known
  kNeedMore,   // fewer than a block's bytes are left in the window
  kSlow,       // a NUL is near: the next chunk goes the plain way
};

constexpr size_t kMax = kLineBufferSize - 1;  // a chunk's most text bytes

// What the skipper does with a chunk that MayBeHeader lets through, as
// on(chunk, text, crlf, limit, lines, bytes): the chunk's `text` bytes
// lie at `chunk` in the window that ends at `limit`, its CR LF read as
// LF where `crlf`. It counts the chunk itself, into `lines` and `bytes`
// (the body lines before it, not yet handed on), and answers how many
// chunks after it to pass over unseen; or it answers kStopHere, and the
// skipper stops at the chunk for its caller to take. The plain skipper
// stops at every such chunk.
constexpr int kStopHere = -1;
// An OnCandidate's kHeadersOnly: true where `on` counts every chunk that
// is no header as a body line and asks for nothing more, so that the
// skipper may count a candidate that lacks the bytes both layouts fix
// without handing it on. The plain skipper stops at every candidate.
struct StopAtCandidates {
  static constexpr bool kHeadersOnly = false;
  inline __attribute__((always_inline)) int operator()(const char*, size_t, bool, const char*,
                                                       int64_t&, int64_t&) const {
    return kStopHere;
  }
};
constexpr size_t kBlock = 64;
// After this many blocks in a row without an LF the skipper takes the rest
// of the line in runs of whole blocks: no body line of 240 bytes holds as
// many, so ordinary logs never pay for the look ahead.
constexpr int kLongLineBlocks = 4;

// The skipper from `c`, a chunk start, to `limit`: see SkipBodyThenReadChunk.
// It walks 64-byte blocks, where a line ends at each LF: cut as the stream
// cuts it, a line is chunks of 80 text bytes and a last chunk with the LF,
// a CR right before the LF dropped. A line that goes on past a block is
// cut as it goes: once 81 bytes from `c` hold no LF, the chunk at `c` is a
// full one whatever follows, so `c` never lags more than a chunk behind
// the blocks. Where it stops at a candidate inside a block, `state` keeps
// the block and its LFs not yet reached, and the next call goes on from
// there: no byte is scanned twice. Leaves `c` at the chunk it stopped at.
template <class M, class OnCandidate>
inline __attribute__((always_inline)) ScanStop ScanBody(const char*& start, const char* const limit,
                                                        BodyScanState& state, int& skipped,
                                                        int64_t& lineCount, int64_t& byteCount,
                                                        ChunkExtent& found, OnCandidate& on) {
  // Locals, written back once: through the references every step would
  // go to memory.
  const char* c = start;
  int skip = skipped;
  // Every count not yet handed on, which `on` takes before a header.
  int64_t lines = lineCount, bytes = byteCount;
  ScanStop stop = ScanStop::kNeedMore;
  const char* b = c;
  uint64_t lf = 0;
  int lfFreeBlocks = 0;
  bool resumed = false;
  if (state.block != nullptr && c >= state.block && static_cast<size_t>(c - state.block) < kBlock) {
    // The LFs before `c` were taken with the chunks before it.
    b = state.block;
    lf = state.lf & (~uint64_t{0} << (c - b));
    resumed = true;
  }
  state.block = nullptr;
  // The chunk at `c` of `text` bytes taking `raw` bytes: counted as a body
  // line, passed over unseen, handed to `on`, or where to stop.
#define DOVI_CHUNK(text, raw, crlf, onStop)                          \
  do {                                                               \
    if (__builtin_expect(skip > 0 || MayBeHeader(c, (text)), 0)) {   \
      if (skip > 0) {                                                \
        --skip;                                                      \
      } else {                                                       \
        const int next = on(c, (text), (crlf), limit, lines, bytes); \
        if (next < 0) {                                              \
          found = ChunkExtent{(text), (raw), (crlf)};                \
          onStop;                                                    \
        }                                                            \
        skip = next;                                                 \
      }                                                              \
    } else {                                                         \
      ++lines;                                                       \
      bytes += static_cast<int64_t>(text);                           \
    }                                                                \
    c += (raw);                                                      \
  } while (false)
  for (;;) {
    if (!resumed) {
      if (static_cast<size_t>(limit - b) < kBlock) break;
      bool nul;
      const LineMasks m = M::Block(b, &nul);
      // A NUL cuts a chunk's counted length, and a 1A the input: such
      // chunks go the plain way.
      if (nul) {
        stop = ScanStop::kSlow;
        break;
      }
      lf = m.lf;
      // Blocks without an LF, one after the other: a line longer than
      // the body lines of most logs once there are this many.
      if (lf == 0 && ++lfFreeBlocks >= kLongLineBlocks) {
        // The middle of a long line: every chunk of it that the run of
        // blocks without an LF or a NUL covers, with a byte after it, is a
        // full one, and only one that starts with a digit needs a look.
        const char* const e = M::LfFree(b, limit);
        while (static_cast<size_t>(e - c) > kMax) {
          if (skip == 0) {
            // The chunks from `c` up to the first that starts with a digit,
            // or where `on` takes only headers, up to the first that may
            // be one: a bit for each chunk of a group of 64 that starts
            // with a digit, then a look at each such chunk alone, so that
            // the many digits of running text cost no branch each.
            const size_t n = static_cast<size_t>(e - c - 1) / kMax;
            size_t k = 0;
            while (k < n) {
              const char* const g = c + k * kMax;
              const size_t group = n - k < 64 ? n - k : 64;
              uint64_t digits = 0;
              for (size_t j = 0; j < group; ++j)
                digits |= static_cast<uint64_t>(IsDigit(g[j * kMax])) << j;
              size_t taken = group;
              for (; digits != 0; digits &= digits - 1) {
                const size_t j = static_cast<size_t>(__builtin_ctzll(digits));
                if (!OnCandidate::kHeadersOnly || MayHaveFixedBytes(g + j * kMax)) {
                  taken = j;
                  break;
                }
              }
              k += taken;
              if (taken < group) break;
            }
            lines += static_cast<int64_t>(k);
            bytes += static_cast<int64_t>(k * kMax);
            c += k * kMax;
            if (k == n) break;
          }
          DOVI_CHUNK(kMax, kMax, false, stop = ScanStop::kCandidate; goto done);
        }
        b = e;
        continue;
      }
      if (lf != 0 && skip == 0) {
        lfFreeBlocks = 0;
        // Every line that ends here after the first is shorter than a
        // block, so one chunk, and MayBeHeader wants a digit first: where
        // neither the first line nor any of those begins with one, and the
        // first is one chunk, the block is all body lines, counted by its
        // bits without a branch per line.
        const int first = __builtin_ctzll(lf);
        const int last = 63 - __builtin_clzll(lf);
        const uint64_t innerStarts = (lf & ~(uint64_t{1} << last)) << 1;
        if (static_cast<size_t>(b + first - c) < kMax && !IsDigit(*c) &&
            (innerStarts & m.digit) == 0) {
          // A CR right before an LF is dropped; the byte before the block
          // counts only where it belongs to the line at `c`.
          const uint64_t crBefore = b > c && b[-1] == '\r' ? 1 : 0;
          const uint64_t pairs = lf & ((m.cr << 1) | crBefore);
          lines += M::Count(lf);
          bytes += (b + last + 1 - c) - M::Count(pairs);
          c = b + last + 1;
          b += kBlock;
          continue;
        }
      }
    }
    resumed = false;
    for (; lf != 0; lf &= lf - 1) {
      const char* f = b + __builtin_ctzll(lf);
      const size_t raw = static_cast<size_t>(f + 1 - c);
      if (__builtin_expect(raw <= kMax, 1)) {
        // The common line: one chunk. A CR at `c - 1` belongs to the chunk
        // before, which a full chunk ended.
        const bool crlf = raw >= 2 && f[-1] == '\r';
        DOVI_CHUNK(raw - (crlf ? 1 : 0), raw, crlf, goto candidate);
        continue;
      }
      const bool crlf = f[-1] == '\r';
      size_t text = raw - (crlf ? 1 : 0);
      for (; text > kMax; text -= kMax) DOVI_CHUNK(kMax, kMax, false, goto candidate);
      DOVI_CHUNK(text, static_cast<size_t>(f + 1 - c), crlf, goto candidate);
    }
    b += kBlock;
    // No LF from `c` to `b`: where 81 of those bytes hold none, the chunk
    // at `c` is full and no line's last.
    while (static_cast<size_t>(b - c) > kMax) {
      DOVI_CHUNK(kMax, kMax, false, stop = ScanStop::kCandidate; goto done);
    }
  }
#undef DOVI_CHUNK
  goto done;
candidate:
  stop = ScanStop::kCandidate;
  state.block = b;
  state.lf = lf;
done:
  start = c;
  skipped = skip;
  lineCount = lines;
  byteCount = bytes;
  return stop;
}

// SkipBodyThenReadChunk with the masks of M.
template <class M, class OnCandidate = StopAtCandidates>
inline __attribute__((always_inline)) int SkipBodyThenReadChunkWith(
    TextInputStream& in, char* line, size_t capacity, int* skip, BodyScanState* state,
    int64_t* chunks, int64_t* bytes, size_t* counted, OnCandidate&& on = OnCandidate()) {
  *counted = 0;
  if (!in.IsOpen()) return 0;
  // A block kept from a window that has moved since is stale.
  if (state->generation != in.Generation()) state->block = nullptr;
  int64_t lines = 0, total = 0;
  ScanStop stop;
  ChunkExtent found{0, 0, false};
  for (;;) {
    const char* const begin = in.WindowBegin();
    const char* c = begin;
    stop = ScanBody<M>(c, in.WindowEnd(), *state, *skip, lines, total, found, on);
    in.Consume(static_cast<size_t>(c - begin));
    if (stop != ScanStop::kNeedMore) break;
    // What is left is less than a block and a chunk; read on, unless the
    // input has ended. The blocks find a 1A in what is read, as they find
    // a NUL, and the plain way then cuts the window there.
    const size_t left = static_cast<size_t>(in.WindowEnd() - in.WindowBegin());
    in.FillUnchecked(TextInputStream::kBufferSize);
    if (static_cast<size_t>(in.WindowEnd() - in.WindowBegin()) == left) break;
  }
  *chunks += lines;
  *bytes += total;
  state->chunkStart = in.Tell();
  if (stop == ScanStop::kCandidate) {
    in.TakeChunk(line, capacity, found);
    state->generation = in.Generation();
    // A chunk the skipper cut holds no NUL.
    *counted = found.produced;
    return static_cast<int>(found.produced);
  }
  // Near a NUL or at the end of the input: one chunk the plain way.
  state->block = nullptr;
  for (; *skip > 0; --*skip) in.SkipChunk(kLineBufferSize);
  state->chunkStart = in.Tell();
  return in.ReadChunk(line, kLineBufferSize, counted);
}

}  // namespace body_scan

// First passes over the next *skip chunks unseen (the lines a numbered
// header takes with it), setting *skip to 0. Then consumes the chunks of
// the reading loop's size (kLineBufferSize) that `in` would give next for
// as long as each can be counted unseen: it holds no NUL and MayBeHeader
// turns it down. Adds their number to *chunks and their lengths to
// *bytes. Then reads the next chunk into `line` (room for `capacity`
// bytes, at least kLineBufferSize) as in.ReadChunk(line, kLineBufferSize,
// counted) does, and returns its length, 0 at the end of the input. Where
// the skipper has already found that chunk's end, it is taken without a
// second search. Reads on through the stream's refills itself.
int SkipBodyThenReadChunk(TextInputStream& in, char* line, size_t capacity, int* skip,
                          BodyScanState* state, int64_t* chunks, int64_t* bytes, size_t* counted);

#endif  // DOVI_ENGINE_READING_BODY_SKIPPER_H
