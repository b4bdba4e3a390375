#include "engine/report/text_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

void TextOutputStream::Reset() {
  if (file_.IsOpen()) Close();
  failed_ = false;
  error_ = 0;
  used_ = 0;
  written_ = sent_ = 0;
}

bool TextOutputStream::Open(const char* path) {
  Reset();
  return file_.Open(path);
}

bool TextOutputStream::OpenStandardOutput() {
  Reset();
  return file_.OpenDescriptor(STDOUT_FILENO);
}

void TextOutputStream::WriteToFile(const char* data, size_t size) {
  size_t done = 0;
  while (done < size && !failed_) {
    ssize_t n = write(file_.fd(), data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      failed_ = true;
    } else if (n == 0) {
      failed_ = true;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  written_ += done;
#if defined(__linux__)
  // A new report is synced before it replaces the old one: its pages are
  // sent to the disk as each MiB is written, so that the sync at the end
  // waits for little more than the last of them.
  if (file_.Replacing() && written_ - sent_ >= kSendEvery) {
    sync_file_range(file_.fd(), static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_),
                    SYNC_FILE_RANGE_WRITE);
    sent_ = written_;
  }
#endif
}

void TextOutputStream::Flush() {
  WriteToFile(buffer_, used_);
  used_ = 0;
}

void TextOutputStream::WriteAsIs(const char* data, size_t size) {
  if (!file_.IsOpen()) return;
  // A short text costs less in the buffer than in a call of its own.
  if (size <= kBufferSize - used_) {
    std::memcpy(buffer_ + used_, data, size);
    used_ += size;
    return;
  }
  Flush();
  WriteToFile(data, size);
}

void TextOutputStream::SetConverter(OutputConverter* converter) {
  OutputConverter* before = converter_;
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
  SetConverter(nullptr);
  Flush();
  return file_.Commit(!failed_);
}
