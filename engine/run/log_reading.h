// What the reading of a run's logs shares between reading a log in one
// stream (log_reading.cc) and in parts (parallel_reading.cc).
#ifndef DOVI_ENGINE_RUN_LOG_READING_H
#define DOVI_ENGINE_RUN_LOG_READING_H

#include "engine/reading/text_stream.h"

struct stat;

// True when the file of `in` no longer has the size or modification
// time it had at `opened`: it was written while it was read.
bool ChangedSince(const TextInputStream& in, const struct stat& opened);
// The same for the file open at `fd`.
bool FileChangedSince(int fd, const struct stat& opened);
// Reads what is left of `source` and drops it; false on a read error.
bool ReadToEnd(ByteSource* source);

#endif  // DOVI_ENGINE_RUN_LOG_READING_H
