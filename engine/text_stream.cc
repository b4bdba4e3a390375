#include "engine/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char kEndOfText = 0x1A;

bool SameInode(int fd, const char* path) {
  struct stat a, b;
  if (fstat(fd, &a) != 0 || stat(path, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

TextInputStream::~TextInputStream() { Close(); }

bool TextInputStream::Open(const char* path) {
  Close();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A directory opens here but can never be read as a file.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  atEnd_ = false;
  failed_ = false;
  pos_ = end_ = 0;
  return true;
}

void TextInputStream::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool TextInputStream::IsSameFile(const char* path) const {
  return fd_ >= 0 && SameInode(fd_, path);
}

void TextInputStream::Fill(size_t want) {
  if (end_ - pos_ >= want || atEnd_) return;
  if (pos_ > 0) {
    std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < want && !atEnd_) {
    ssize_t got = read(fd_, buffer_ + end_, kBufferSize - end_);
    if (got < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      atEnd_ = true;
      break;
    }
    if (got == 0) {
      atEnd_ = true;
      break;
    }
    // Everything from a 1A on is as if the file ended there.
    const void* eot = std::memchr(buffer_ + end_, kEndOfText, static_cast<size_t>(got));
    if (eot != nullptr) {
      end_ = static_cast<size_t>(static_cast<const char*>(eot) - buffer_);
      atEnd_ = true;
      break;
    }
    end_ += static_cast<size_t>(got);
  }
}

int TextInputStream::ReadChunk(char* out, int size) {
  if (fd_ < 0 || size < 2) return 0;
  const size_t max = static_cast<size_t>(size - 1);
  // One raw byte more than the chunk may hold: a CR LF that ends a full
  // chunk takes max + 1 raw bytes for max bytes of text.
  Fill(max + 1);
  size_t avail = end_ - pos_;
  if (avail == 0) return 0;
  const char* raw = buffer_ + pos_;
  size_t window = avail < max + 1 ? avail : max + 1;
  const char* lf = static_cast<const char*>(std::memchr(raw, '\n', window));
  size_t produced, consumed;
  if (lf != nullptr) {
    size_t k = static_cast<size_t>(lf - raw);  // LF's offset
    if (k >= 1 && raw[k - 1] == '\r') {
      // CR LF: the CR vanishes, the chunk is the text up to the LF.
      std::memcpy(out, raw, k - 1);
      out[k - 1] = '\n';
      produced = k;
      consumed = k + 1;
    } else if (k < max) {
      std::memcpy(out, raw, k + 1);
      produced = consumed = k + 1;
    } else {
      // The LF is one byte beyond a full chunk.
      std::memcpy(out, raw, max);
      produced = consumed = max;
    }
  } else {
    produced = consumed = avail < max ? avail : max;
    std::memcpy(out, raw, produced);
  }
  out[produced] = '\0';
  pos_ += consumed;
  return static_cast<int>(produced);
}

TextOutputStream::~TextOutputStream() {
  if (fd_ >= 0) close(fd_);
}

bool TextOutputStream::Open(const char* path) {
  if (fd_ >= 0) Close();
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  fd_ = fd;
  failed_ = false;
  used_ = 0;
  return true;
}

void TextOutputStream::Flush() {
  size_t done = 0;
  while (done < used_ && !failed_) {
    ssize_t n = write(fd_, buffer_ + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
    } else if (n == 0) {
      failed_ = true;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  used_ = 0;
}

void TextOutputStream::Write(const char* data, size_t size) {
  if (fd_ < 0) return;
  for (size_t i = 0; i < size; ++i) {
    if (used_ + 2 > kBufferSize) Flush();
    if (data[i] == '\n') buffer_[used_++] = '\r';
    buffer_[used_++] = data[i];
  }
}

void TextOutputStream::Write(const char* text) { Write(text, std::strlen(text)); }

void TextOutputStream::Put(char c) { Write(&c, 1); }

bool TextOutputStream::Close() {
  if (fd_ < 0) return false;
  Flush();
  if (close(fd_) != 0) failed_ = true;
  fd_ = -1;
  return !failed_;
}
