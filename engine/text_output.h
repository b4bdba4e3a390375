// The text-mode output stream: every LF is written as CR LF, as the
// platform the reports come from writes them. It works through a fixed
// buffer inside the object and allocates nothing. The file under it is an
// OutputFile: a regular file is replaced whole when the stream closes.
#ifndef DOVI_ENGINE_TEXT_OUTPUT_H
#define DOVI_ENGINE_TEXT_OUTPUT_H

#include <cstddef>

#include "engine/output_file.h"

class TextOutputStream {
 public:
  TextOutputStream() = default;
  // A stream never closed leaves its target as it was.
  ~TextOutputStream() = default;
  TextOutputStream(const TextOutputStream&) = delete;
  TextOutputStream& operator=(const TextOutputStream&) = delete;

  // Opens `path` for writing; see OutputFile::Open.
  bool Open(const char* path);
  bool IsOpen() const { return file_.IsOpen(); }

  // Writes `size` bytes, each LF as CR LF. Errors are remembered.
  void Write(const char* data, size_t size);
  void Write(const char* text);
  void Put(char c);

  // Flushes and puts the file in place. False when any write, the flush,
  // the sync, the close or the rename failed; a replaced file is then
  // left as it was.
  bool Close();

 private:
  void Flush();

  static constexpr size_t kBufferSize = 64 * 1024;
  OutputFile file_;
  bool failed_ = false;
  size_t used_ = 0;
  char buffer_[kBufferSize];
};

#endif  // DOVI_ENGINE_TEXT_OUTPUT_H
