// Where a text stream's raw bytes come from when they are not read from a
// file descriptor directly: a decoder that turns another encoding into
// CP932, a decompressor, standard input. The stream applies its text-mode
// rules to whatever the source gives.
#ifndef DOVI_ENGINE_BASE_BYTE_SOURCE_H
#define DOVI_ENGINE_BASE_BYTE_SOURCE_H

#include <cstddef>

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Stores up to `size` (at least 1) bytes in `out`; returns their number,
  // 0 at the end of the bytes, -1 on an error, after which it is not
  // called again.
  virtual long Read(char* out, size_t size) = 0;
  // After a Read that gave -1 without setting errno: why, in English (a
  // damaged compressed log, say), or null for no reason known.
  virtual const char* FailureReason() const { return nullptr; }
};

#endif  // DOVI_ENGINE_BASE_BYTE_SOURCE_H
