// The reading loop over a log's chunks, shared by the run that reads the
// whole log in one stream and by the parts read side by side.
#ifndef DOVI_ENGINE_READING_LOOP_H
#define DOVI_ENGINE_READING_LOOP_H

#include <cstddef>
#include <cstdint>

#include "engine/log_analyzer.h"
#include "engine/run_summary.h"
#include "engine/text_stream.h"

// Both header layouts need this many bytes and a digit first.
constexpr size_t kHeaderMinLength = 38;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Adds a count of zero or more to a message's body count; the sum stays
// at the 32-bit limit rather than pass it.
inline int32_t AddCount(int32_t a, int64_t b) {
  int64_t sum = a + b;
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// A message's body count as it is booked: the count takes in one byte or
// one line too many, taken off here.
inline int32_t BookedCount(int32_t count) { return count > 0 ? count - 1 : 0; }

// The hash of a header's 8 ID bytes, for the poster table's index and the
// tallies of a log read in parts.
inline uint32_t IdHash(uint64_t key) {
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40);
}

// Decides as CLogAnalyzer::IsHeaderLine does for the chunk `line` of counted
// length `length`, and consumes from `in` the chunks a numbered header
// takes with it. `line` must have 15 readable bytes behind its chunk. On a
// header the ID is in `id` (8 bytes and a NUL) and the handle in `handle`,
// zero-filled to 17 bytes.
bool RecognizeHeaderChunk(const char* line, size_t length, int hpTitleFirst, TextInputStream& in,
                          char* id, char* handle);

// Reads `in` to its end, chunk by chunk: each header goes to
// sink.Header(id, handle, layout, length), and the chunks between headers
// to sink.Body(chunks, bytes), many at a time. `line` is the chunk buffer,
// kLineBufferSize + 15 bytes.
template <class Sink>
inline void ScanChunks(TextInputStream& in, char* line, int hpTitleFirst, Sink& sink) {
  char id[9];
  char handle[17];
  for (;;) {
    // Body lines in bulk, straight from the stream's buffer; every chunk
    // that may be a header, or needs a closer look, comes through `line`.
    int64_t lines = 0, bytes = 0;
    // A chunk's counted length ends at its first NUL.
    size_t length;
    int got = in.SkipPlainThenReadChunk(line, kLineBufferSize, kHeaderMinLength, &lines, &bytes,
                                        &length);
    sink.Body(lines, bytes);
    if (got == 0) break;
    // Only a long enough chunk with a digit first can be a header.
    if (length >= kHeaderMinLength && IsDigit(line[0]) &&
        RecognizeHeaderChunk(line, length, hpTitleFirst, in, id, handle)) {
      // Of the two layouts only the numbered one has a slash at 5.
      sink.Header(id, handle, line[5] == '/' ? kNumberedLayout : kHpLayout, length);
    } else {
      sink.Body(1, static_cast<int64_t>(length));
    }
  }
}

// Where a log may be cut so that reading on from the cut in a fresh stream
// gives what the one stream gives: the start of a line whose two chunks
// before it can be no numbered header, which would take the chunks after
// it. `raw` holds the file's bytes from one byte before the place wanted;
// returns the offset in `raw` of the first such line start whose lines all
// lie in `raw`, or `size` when there is none.
size_t FindSafeCut(const char* raw, size_t size);

#endif  // DOVI_ENGINE_READING_LOOP_H
