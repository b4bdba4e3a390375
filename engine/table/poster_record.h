// One poster as the poster table and the previous report's table hold it.
#ifndef DOVI_ENGINE_TABLE_POSTER_RECORD_H
#define DOVI_ENGINE_TABLE_POSTER_RECORD_H

#include <cstdint>

#include "engine/base/id_index.h"

// One poster: the key ID, the handle of the latest message, and the counts.
struct PosterRecord {
  char id[9];
  char handle[17];
  int32_t times;
  int32_t bytes;
  int32_t lines;
};

// True when the record's ID is the string whose bytes before its NUL,
// zero-filled to 8, are `key`; may say false for a record whose array
// holds stray bytes behind its NUL.
inline bool HoldsKey(const PosterRecord& r, uint64_t key) {
  return IdKey(r.id) == key && r.id[8] == '\0';
}

#endif  // DOVI_ENGINE_TABLE_POSTER_RECORD_H
