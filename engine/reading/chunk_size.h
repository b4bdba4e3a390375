// The sizes of the pieces the text streams are read in: a log's chunks,
// as the reading loop and the fast header tests take them, and the pieces
// of a previous report.
#ifndef DOVI_ENGINE_READING_CHUNK_SIZE_H
#define DOVI_ENGINE_READING_CHUNK_SIZE_H

#include <cstddef>

constexpr int kLineBufferSize = 81;  // a log chunk of 80 bytes and a NUL
// The reading loop's chunk buffer: a chunk and its NUL, and room behind it
// so that the header test may read the text behind position 37 in 16-byte
// blocks and the stream may copy it in one piece of fixed length.
constexpr size_t kChunkBufferSize = kLineBufferSize + 31;
constexpr int kPrevLineBufferSize = 200;  // a report piece of 199 bytes and a NUL

#endif  // DOVI_ENGINE_READING_CHUNK_SIZE_H
