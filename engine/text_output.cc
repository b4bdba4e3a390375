/*
 * Text goes through the converter when one is set, otherwise straight to WriteText, which expands
 * line feeds into the buffer. Flush empties the buffer when it fills and at Close, which then
 * commits the file. A write error sticks in failed_ until the next Open.
 */
#include "engine/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool TextOutputStream::Open(const char* path) {
  if (file_.IsOpen()) Close();
  failed_ = false;
  used_ = 0;
  return file_.Open(path);
}

void TextOutputStream::Flush() {
  size_t done = 0;
  // write may take only part of the bytes, so the loop goes on from done.
  while (done < used_ && !failed_) {
    ssize_t n = write(file_.fd(), buffer_ + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
    } else if (n == 0) {
      failed_ = true;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  // Emptied even after a failure, so WriteText always finds room again.
  used_ = 0;
}

void TextOutputStream::SetConverter(OutputConverter* converter) {
  OutputConverter* before = converter_;
  // Cleared first, so that text Finish passes to Write is not converted again.
  converter_ = nullptr;
  if (before != nullptr) before->Finish(*this);
  converter_ = converter;
}

void TextOutputStream::Write(const char* data, size_t size) {
  if (converter_ != nullptr) {
    converter_->Convert(data, size, *this);
    return;
  }
  WriteText(data, size);
}

void TextOutputStream::WriteText(const char* data, size_t size) {
  if (!file_.IsOpen()) return;
  // With room for every byte as CR LF, no byte needs the test for a full
  // buffer: a report's many short cells cost a fraction as much.
  if (size <= (kBufferSize - used_) / 2) {
    // With used_ at 65000, 536 bytes are free: 268 line feeds just fit.
    char* o = buffer_ + used_;
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == '\n') *o++ = '\r';
      *o++ = data[i];
    }
    used_ = static_cast<size_t>(o - buffer_);
    return;
  }
  // A long text: the runs between line feeds copied whole.
  while (size > 0) {
    const void* lf = std::memchr(data, '\n', size);
    size_t run = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
    size -= run;
    while (run > 0) {
      if (used_ == kBufferSize) Flush();
      const size_t n = run < kBufferSize - used_ ? run : kBufferSize - used_;
      std::memcpy(buffer_ + used_, data, n);
      used_ += n;
      data += n;
      run -= n;
    }
    if (lf != nullptr) {
      // At used_ 65535 only one byte is free, so the pair needs a flush first.
      if (used_ + 2 > kBufferSize) Flush();
      buffer_[used_++] = '\r';
      buffer_[used_++] = '\n';
      ++data;
      --size;
    }
  }
}

void TextOutputStream::Write(const char* text) { Write(text, std::strlen(text)); }

void TextOutputStream::Put(char c) { Write(&c, 1); }

bool TextOutputStream::Close() {
  if (!file_.IsOpen()) return false;
  // Before the flush, as Finish may still add text.
  SetConverter(nullptr);
  Flush();
  return file_.Commit(!failed_);
}
