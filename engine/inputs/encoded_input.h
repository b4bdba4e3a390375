// Where the engine's inputs meet their encodings: the start of a log
// looked at ahead of its turn, and the cut between two parts of a log
// that is converted as it is read.
#ifndef DOVI_ENGINE_INPUTS_ENCODED_INPUT_H
#define DOVI_ENGINE_INPUTS_ENCODED_INPUT_H

#include <cstddef>

#include "engine/inputs/log_encoding.h"

struct stat;

// The look at the start of the regular file at `path` by the rules of
// `auto`, the same as OpenLogText makes, for a look made ahead of the
// log's turn: false when the file cannot be opened or read or is no
// regular file, which leaves the look to its turn. `status` receives the
// file's status, to tell that the file opened in its turn is still the
// one looked at; `shown` the encoding the start shows.
bool LookAtLogStart(const char* path, struct stat* status, LogEncoding* shown);

// FindSafeCut (reading_loop.h) for a log in `encoding`: the cut is found
// in the CP932 text that the raw bytes `raw` convert to, and returned as
// its offset in `raw`. `scratch` holds the converted text: at least
// 2 * size + 1 bytes.
size_t FindSafeCutConverted(LogEncoding encoding, const char* raw, size_t size, char* scratch,
                            size_t scratchSize);

#endif  // DOVI_ENGINE_INPUTS_ENCODED_INPUT_H
