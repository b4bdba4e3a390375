// The body-line skipper: counts the plain body lines of a log straight in
// the stream's window, many at a time, and stops at the first chunk that
// MayBeHeader lets through, or that it cannot count unseen.
#ifndef DOVI_ENGINE_BODY_SKIPPER_H
#define DOVI_ENGINE_BODY_SKIPPER_H

#include <cstddef>
#include <cstdint>

#include "engine/text_stream.h"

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
// `state` carries the skipper's place in a block from one call to the
// next; start it empty for each stream.
struct BodyScanState {
  const char* block = nullptr;  // a block of the window, or none
  uint64_t lf = 0;              // its LFs not yet taken
  uint32_t generation = 0;      // the window's generation it belongs to
  uint64_t chunkStart = 0;      // file offset of the chunk last read
};
int SkipBodyThenReadChunk(TextInputStream& in, char* line, size_t capacity, int* skip,
                          BodyScanState* state, int64_t* chunks, int64_t* bytes,
                          size_t* counted);

// Makes the skipper scan without the processor-specific fast path, so that
// tests cover the path other processors take.
void UseBaselineBodyScanOnly(bool on);

#endif  // DOVI_ENGINE_BODY_SKIPPER_H
