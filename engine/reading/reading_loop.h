// The reading loop over a log's chunks, shared by the run that reads the
// whole log in one stream and by the parts read side by side.
//
// The pipeline: the file's bytes come through TextInputStream, which
// applies the text-mode rules (CR LF as LF, 1A as the end) and offers a
// window on its buffer. ScanChunks cuts that text into chunks of at most
// 80 bytes, as fgets would; the body-line skipper (body_skipper.h) counts
// plain body lines straight in the window, and hands every chunk that
// MayBeHeader (header_layout.h) lets through to HeadersInPlace below,
// which recognises it where it lies (RecognizeHeaderChunkWith,
// header_chunk.h); the few chunks the skipper cannot cut, as near a NUL,
// are read through the chunk buffer and recognised there. A header goes
// to the sink's Header, everything else to its Body; the sink books them
// (the poster table's in table/table_sink.h, a part's tally in
// run/parallel_reading.cc).
#ifndef DOVI_ENGINE_READING_READING_LOOP_H
#define DOVI_ENGINE_READING_READING_LOOP_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/reading/body_skipper.h"
#include "engine/reading/chunk_size.h"
#include "engine/reading/header_layout.h"
#include "engine/reading/text_stream.h"

namespace reading_loop {

// The reading loop's part in the skipper: a chunk that may be a header is
// recognised where it lies in the window, and a header goes to the sink,
// so the skipper goes on without stopping. Stops only where the sink does.
template <class M, class Sink>
struct HeadersInPlace {
  static constexpr bool kHeadersOnly = true;
  char* line;
  int hpTitleFirst;
  Sink& sink;
  bool stopped = false;

  inline __attribute__((always_inline)) int operator()(const char* chunk, size_t text, bool crlf,
                                                       const char* limit, int64_t& lines,
                                                       int64_t& bytes) {
    // Read where it lies, where the window has the bytes the recognition
    // reads; else from the chunk buffer, as TextInputStream::TakeChunk
    // fills it.
    const bool inWindow = static_cast<size_t>(limit - chunk) >= kRecognitionSpan;
    if (!inWindow) {
      CopyChunk(line, kChunkBufferSize, chunk, static_cast<size_t>(limit - chunk), text, crlf);
    }
    char id[9];
    char handle[17];
    const HeaderLayout kind = RecognizeHeaderChunkWith<typename M::Text>(
        text, hpTitleFirst, id, handle, inWindow ? chunk : line, inWindow && crlf);
    if (kind == kNotHeader) {
      ++lines;
      bytes += static_cast<int64_t>(text);
      return 0;
    }
    sink.Body(lines, bytes);
    lines = bytes = 0;
    if (!sink.Header(id, handle, kind, inWindow ? chunk : line, text)) {
      stopped = true;
      return body_scan::kStopHere;
    }
    return kind == kNumberedLayout ? NumberedLayout::kFollowingChunks : 0;
  }
};

}  // namespace reading_loop

// ScanChunks below with the masks of M, compiled whole for them.
template <class M, class Sink>
inline __attribute__((always_inline)) bool ScanChunksWith(TextInputStream& in, char* line,
                                                          int hpTitleFirst, Sink& sink,
                                                          uint64_t* stoppedAt) {
  char id[9];
  char handle[17];
  int skip = 0;
  BodyScanState state;
  reading_loop::HeadersInPlace<M, Sink> headers{line, hpTitleFirst, sink};
  for (;;) {
    // Body lines in bulk, straight from the stream's buffer, and the
    // headers among them; the chunks that need a closer look, as near a
    // NUL or at the end of the buffer, come through `line`.
    int64_t lines = 0, bytes = 0;
    // A chunk's counted length ends at its first NUL.
    size_t length;
    int got = body_scan::SkipBodyThenReadChunkWith<M>(in, line, kChunkBufferSize, &skip, &state,
                                                      &lines, &bytes, &length, headers);
    sink.Body(lines, bytes);
    if (headers.stopped) {
      if (stoppedAt != nullptr) *stoppedAt = state.chunkStart;
      return false;
    }
    if (got == 0) return true;
    HeaderLayout kind = MayBeHeader(line, length)
                            ? RecognizeHeaderChunkWith<typename M::Text>(length, hpTitleFirst, id,
                                                                         handle, line, false)
                            : kNotHeader;
    if (kind == kNotHeader) {
      sink.Body(1, static_cast<int64_t>(length));
    } else {
      if (!sink.Header(id, handle, kind, line, length)) {
        if (stoppedAt != nullptr) *stoppedAt = state.chunkStart;
        return false;
      }
      if (kind == kNumberedLayout) skip = NumberedLayout::kFollowingChunks;
    }
  }
}

#if defined(DOVI_HAVE_AVX2_PATH)
// Flattened: the AVX2 masks can only be inlined into a function compiled
// for AVX2.
template <class Sink>
__attribute__((target(DOVI_AVX2_TARGET), flatten)) bool ScanChunksAvx2(TextInputStream& in,
                                                                       char* line, int hpTitleFirst,
                                                                       Sink& sink,
                                                                       uint64_t* stoppedAt) {
  return ScanChunksWith<body_scan::Avx2Masks>(in, line, hpTitleFirst, sink, stoppedAt);
}
// The same with the AVX-512 masks, where the processor has them.
template <class Sink>
__attribute__((target(DOVI_AVX512_TARGET), flatten)) bool ScanChunksAvx512(
    TextInputStream& in, char* line, int hpTitleFirst, Sink& sink, uint64_t* stoppedAt) {
  return ScanChunksWith<body_scan::Avx512Masks>(in, line, hpTitleFirst, sink, stoppedAt);
}
#endif

template <class Sink>
bool ScanChunksBaseline(TextInputStream& in, char* line, int hpTitleFirst, Sink& sink,
                        uint64_t* stoppedAt) {
  return ScanChunksWith<body_scan::BaselineMasks>(in, line, hpTitleFirst, sink, stoppedAt);
}

// Reads `in` to its end, chunk by chunk: each header goes to
// sink.Header(id, handle, layout, chunk, length), with the layout it was
// recognised as, its chunk's bytes (valid for `length` bytes, in the
// stream's window or the chunk buffer, until the sink returns) and their
// counted length, and the chunks between
// headers to sink.Body(chunks, bytes), many at a time. `line` is a chunk
// buffer of kChunkBufferSize bytes. A sink whose Header answers false
// stops the reading there; returns false then, with the file offset of
// that header's chunk in *stoppedAt.
template <class Sink>
inline bool ScanChunks(TextInputStream& in, char* line, int hpTitleFirst, Sink& sink,
                       uint64_t* stoppedAt = nullptr) {
#if defined(DOVI_HAVE_AVX2_PATH)
  switch (VectorSetInUse()) {
    case VectorSet::kAvx512Vbmi2:
    case VectorSet::kAvx512: return ScanChunksAvx512(in, line, hpTitleFirst, sink, stoppedAt);
    case VectorSet::kAvx2: return ScanChunksAvx2(in, line, hpTitleFirst, sink, stoppedAt);
    case VectorSet::kBaseline: break;
  }
#endif
  return ScanChunksBaseline(in, line, hpTitleFirst, sink, stoppedAt);
}

// Where a log may be cut so that reading on from the cut in a fresh stream
// gives what the one stream gives: the start of a line whose two chunks
// before it can be no numbered header, which would take the chunks after
// it. `raw` holds the file's bytes from one byte before the place wanted;
// returns the offset in `raw` of the first such line start whose lines all
// lie in `raw`, or `size` when there is none.
size_t FindSafeCut(const char* raw, size_t size);

#endif  // DOVI_ENGINE_READING_READING_LOOP_H
