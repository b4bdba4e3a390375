#include "engine/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char kEndOfText = 0x1A;

// Finds the LFs of a stretch of the buffer in order, 64 bytes at a time,
// so that a short line costs a bit scan rather than a memchr call.
class LfScanner {
 public:
  LfScanner(const char* from, const char* limit) : base_(from), limit_(limit) {
    bits_ = Mask(base_);
  }

  // The next LF before limit, or null.
  const char* Next() {
    while (bits_ == 0) {
      base_ += 64;
      if (base_ >= limit_) return nullptr;
      bits_ = Mask(base_);
    }
    int i = __builtin_ctzll(bits_);
    bits_ &= bits_ - 1;
    return base_ + i;
  }

 private:
  // One bit per LF in the 64 bytes from `at`, none at or past limit.
  uint64_t Mask(const char* at) const {
    size_t left = static_cast<size_t>(limit_ - at);
    if (left < 64) {
      // Never read past the stretch: the buffer may end right behind it.
      char tail[64] = {};
      std::memcpy(tail, at, left);
      return Mask64(tail) & ((uint64_t{1} << left) - 1);
    }
    return Mask64(at);
  }

  static uint64_t Mask64(const char* at) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
      m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
           << (16 * k);
    }
    return m;
#else
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k) m |= static_cast<uint64_t>(at[k] == '\n') << k;
    return m;
#endif
  }

  const char* base_;
  const char* limit_;
  uint64_t bits_;
};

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
  pos_ = end_ = clean_ = 0;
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
    clean_ = clean_ > pos_ ? clean_ - pos_ : 0;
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

size_t TextInputStream::CleanEnd() {
  if (clean_ < pos_) clean_ = pos_;
  // Bytes read in since the last look, unless a NUL already stops it.
  if (clean_ < end_ && buffer_[clean_] != '\0') {
    const void* nul = std::memchr(buffer_ + clean_, '\0', end_ - clean_);
    clean_ = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - buffer_) : end_;
  }
  return clean_;
}

void TextInputStream::SkipPlainChunks(int size, size_t keep, int64_t* chunks, int64_t* bytes) {
  if (fd_ < 0 || size < 2) return;
  const size_t max = static_cast<size_t>(size - 1);
  const char* p = buffer_ + pos_;
  const char* const limit = buffer_ + CleanEnd();
  int64_t count = 0, total = 0;
  // Line by line; a line's chunks are cut from its text view, where only
  // the CR right before its LF is gone, so the raw and the text offsets of
  // every chunk start agree.
  if (p >= limit) return;
  LfScanner scanner(p, limit);
  for (;;) {
    const char* lf = scanner.Next();
    if (lf == nullptr) break;
    size_t raw = static_cast<size_t>(lf - p) + 1;
    size_t text = raw >= 2 && lf[-1] == '\r' ? raw - 1 : raw;
    size_t off = 0;
    while (off < text) {
      size_t len = text - off < max ? text - off : max;
      if (len >= keep && p[off] >= '0' && p[off] <= '9') break;
      ++count;
      total += static_cast<int64_t>(len);
      off += len;
    }
    if (off < text) {
      p += off;
      break;
    }
    p = lf + 1;
  }
  pos_ = static_cast<size_t>(p - buffer_);
  *chunks += count;
  *bytes += total;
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
