// The text-mode output stream: every LF is written as CR LF, as the
// platform the reports come from writes them. It works through a fixed
// buffer inside the object and allocates nothing.
#ifndef DOVI_ENGINE_TEXT_OUTPUT_H
#define DOVI_ENGINE_TEXT_OUTPUT_H

#include <cstddef>

class TextOutputStream {
 public:
  TextOutputStream() = default;
  ~TextOutputStream();
  TextOutputStream(const TextOutputStream&) = delete;
  TextOutputStream& operator=(const TextOutputStream&) = delete;

  // Creates `path`, or empties it if it exists.
  bool Open(const char* path);
  bool IsOpen() const { return fd_ >= 0; }

  // Writes `size` bytes, each LF as CR LF. Errors are remembered.
  void Write(const char* data, size_t size);
  void Write(const char* text);
  void Put(char c);

  // Flushes and closes. False when any write, the flush or the close failed.
  bool Close();

 private:
  void Flush();

  static constexpr size_t kBufferSize = 64 * 1024;
  int fd_ = -1;
  bool failed_ = false;
  size_t used_ = 0;
  char buffer_[kBufferSize];
};

#endif  // DOVI_ENGINE_TEXT_OUTPUT_H
