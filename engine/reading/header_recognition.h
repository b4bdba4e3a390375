// Header recognition's entries for the tests. The readable
// recognition, which says what a header is, is CLogAnalyzer::IsHeaderLine
// and its steps (run/log_analyzer.h); the reading loop's fast one is
// RecognizeHeaderChunkWith (header_chunk.h), compiled into the loop for
// each vector set. These give the fast one for each vector set on its own,
// to be tested against the readable one; both are defined in
// header_recognition.cc.
#ifndef DOVI_ENGINE_READING_HEADER_RECOGNITION_H
#define DOVI_ENGINE_READING_HEADER_RECOGNITION_H

#include <cstddef>

#include "engine/reading/byte_masks.h"
#include "engine/reading/header_layout.h"

// Decides as CLogAnalyzer::IsHeaderLine does for the chunk `line` of counted
// length `length`, and says which layout it is; the caller passes over the
// chunks a numbered header takes with it. `line` must be a chunk buffer of
// kChunkBufferSize bytes. On a header the ID is in `id` (8 bytes and a
// NUL) and the handle in `handle`, zero-filled to 17 bytes.
HeaderLayout RecognizeHeaderChunk(const char* line, size_t length, int hpTitleFirst, char* id,
                                  char* handle);
#if defined(DOVI_HAVE_AVX2_PATH)
// The same with the AVX2 masks the reading loop uses on processors that
// have them, for the chunk at `source` as RecognizeHeaderChunkWith
// (header_chunk.h) takes it; call only where ProcessorHas(VectorSet::kAvx2).
HeaderLayout RecognizeHeaderChunkAvx2(size_t length, int hpTitleFirst, char* id, char* handle,
                                      const char* source, bool crAtEnd);
// And with the AVX-512 masks; call only where ProcessorHas(VectorSet::kAvx512).
HeaderLayout RecognizeHeaderChunkAvx512(size_t length, int hpTitleFirst, char* id, char* handle,
                                        const char* source, bool crAtEnd);
#endif

#endif  // DOVI_ENGINE_READING_HEADER_RECOGNITION_H
