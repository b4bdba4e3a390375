// One poster as the poster table and the previous report's table hold it.
#ifndef DOVI_ENGINE_TABLE_POSTER_RECORD_H
#define DOVI_ENGINE_TABLE_POSTER_RECORD_H

#include <cstdint>

#include "engine/base/id_index.h"
#include "engine/base/report_settings.h"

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

// The ranking's two keys of a record, first and second, as one number
// whose order is theirs: the first key in the high half, the second in the
// low, each signed order made unsigned by its sign bit flipped. Messages
// rank by bytes among equals, bytes and lines by each other.
inline uint64_t RankKeyOf(const PosterRecord& r, SortKey key) {
  int32_t first = r.lines, second = r.bytes;
  switch (key) {
    case SortKey::kMessages:
      first = r.times;
      second = r.bytes;
      break;
    case SortKey::kBytes:
      first = r.bytes;
      second = r.lines;
      break;
    case SortKey::kLines: break;
  }
  return static_cast<uint64_t>(static_cast<uint32_t>(first) ^ 0x80000000u) << 32 |
         (static_cast<uint32_t>(second) ^ 0x80000000u);
}

#endif  // DOVI_ENGINE_TABLE_POSTER_RECORD_H
