// The text-mode output stream: every LF is written as CR LF, as the
// platform the reports come from writes them. It works through a fixed
// buffer inside the object and allocates nothing. The file under it is an
// OutputFile: a regular file is replaced whole when the stream closes.
#ifndef DOVI_ENGINE_REPORT_TEXT_OUTPUT_H
#define DOVI_ENGINE_REPORT_TEXT_OUTPUT_H

#include <cstddef>

#include "engine/report/output_file.h"

class TextOutputStream;

// Converts the text a stream is given before its line feeds become CR LF:
// a report laid out in CP932 and written in another encoding.
class OutputConverter {
 public:
  virtual ~OutputConverter() = default;
  // Converts `size` bytes and writes the result with out.WriteText; the
  // bytes of a character that goes on in the next call may be kept.
  virtual void Convert(const char* data, size_t size, TextOutputStream& out) = 0;
  // Writes what is kept.
  virtual void Finish(TextOutputStream& out) = 0;
};

class TextOutputStream {
 public:
  TextOutputStream() = default;
  // A stream never closed leaves its target as it was.
  ~TextOutputStream() = default;
  TextOutputStream(const TextOutputStream&) = delete;
  TextOutputStream& operator=(const TextOutputStream&) = delete;

  // Opens `path` for writing; see OutputFile::Open.
  bool Open(const char* path);
  // Writes to standard output where it stands; see OutputFile::OpenDescriptor.
  bool OpenStandardOutput();
  bool IsOpen() const { return file_.IsOpen(); }

  // Writes `size` bytes, each LF as CR LF. Errors are remembered.
  void Write(const char* data, size_t size);
  void Write(const char* text);
  void Put(char c);

  // Passes what is written from here on through `converter` (not owned;
  // null for none), after finishing the one before.
  void SetConverter(OutputConverter* converter);
  // Writes `size` bytes past any converter, each LF as CR LF.
  void WriteText(const char* data, size_t size);

  // True when the stream has no converter: what it is given goes to the
  // file with only its LFs changed.
  bool PassesThrough() const { return converter_ == nullptr; }
  // Writes `size` bytes to the file as they are, after what is buffered:
  // text whose LFs are CR LF already, as the stream would write it.
  void WriteAsIs(const char* data, size_t size);

  // Flushes and puts the file in place. False when any write, the flush,
  // the sync, the close or the rename failed; a replaced file is then
  // left as it was.
  bool Close();

  // After Open or Close failed: the errno of the call that failed, 0 when
  // a write took nothing without one.
  int Error() const { return error_ != 0 ? error_ : file_.Error(); }

 private:
  void Reset();
  void Flush();
  void WriteToFile(const char* data, size_t size);

  static constexpr size_t kBufferSize = 64 * 1024;
  OutputFile file_;
  OutputConverter* converter_ = nullptr;
  bool failed_ = false;
  int error_ = 0;
  size_t used_ = 0;
  // Bytes written to the file, and how many of them were sent on to the
  // disk early.
  static constexpr size_t kSendEvery = 1 << 20;
  size_t written_ = 0;
  size_t sent_ = 0;
  char buffer_[kBufferSize];
};

#endif  // DOVI_ENGINE_REPORT_TEXT_OUTPUT_H
