#include "engine/reading/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/heap_array.h"
#include "engine/base/run_progress.h"
#include "engine/reading/byte_masks.h"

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
  const bool statted = fstat(fd, &st) == 0;
  if (!statted || S_ISDIR(st.st_mode)) {
    const int error = statted ? EISDIR : errno;
    close(fd);
    errno = error;
    return false;
  }
  Attach(fd, false, 0, kToEnd, kWholeFileBuffer);
  return true;
}

void TextInputStream::Attach(int fd, bool partial, uint64_t begin, uint64_t end, size_t capacity) {
  fd_ = fd;
  capacity_ = capacity;
  atEnd_ = false;
  failed_ = false;
  error_ = 0;
  reason_ = nullptr;
  endedEarly_ = false;
  shortOfPart_ = false;
  partial_ = partial;
  offset_ = begin;
  limit_ = end;
  pos_ = end_ = checked_ = 0;
  ++generation_;
  SetWaiting();
}

void TextInputStream::SetProgress(RunProgress* progress, bool count) {
  progress_ = progress;
  countBytes_ = count && progress != nullptr;
  SetWaiting();
}

void TextInputStream::SetWaiting() {
  struct stat st;
  waiting_ =
      progress_ != nullptr && fd_ >= 0 && !partial_ && fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode);
}

bool TextInputStream::MayRead() {
  if (progress_->CancelRequested()) return false;
  return !waiting_ || WaitToRead(fd_, *progress_);
}

bool TextInputStream::OpenPart(const TextInputStream& file, uint64_t begin, uint64_t end) {
  Close();
  if (file.fd_ < 0 || begin > end) return false;
  // A descriptor of its own: the reads go by offset, so the parts never
  // share a file position, and each stream closes what it holds.
  int fd = fcntl(file.fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  progress_ = file.progress_;
  countBytes_ = file.countBytes_;
  Attach(fd, true, begin, end, kBufferSize);
  return true;
}

bool TextInputStream::RegularFileSize(uint64_t* size) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

long TextInputStream::ReadRawAt(char* out, size_t size, uint64_t offset) const {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t got = pread(fd_, out, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void TextInputStream::OpenSource(ByteSource* source) {
  Close();
  Attach(-1, false, 0, kToEnd, kBufferSize);
  source_ = source;
}

void TextInputStream::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  source_ = nullptr;
}

bool TextInputStream::IsSameFile(const char* path) const {
  return fd_ >= 0 && SameInode(fd_, path);
}

bool TextInputStream::FileIdentity(uint64_t* device, uint64_t* inode) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool TextInputStream::Stat(struct stat* st) const { return fd_ >= 0 && fstat(fd_, st) == 0; }

void TextInputStream::ReleaseBuffer() {
  // Only a part, read by offset, can be read again from where the window
  // starts; and a 1A or an end that was seen stays seen.
  if (fd_ < 0 || source_ != nullptr || !partial_ || atEnd_) return;
  if (checked_ != end_) CheckUnchecked();
  if (atEnd_) return;
  offset_ = Tell();
  pos_ = end_ = checked_ = 0;
  ++generation_;
  ReleasePages(buffer_, capacity_);
}

bool TextInputStream::CutAtEndOfText(size_t from) {
  // Everything from a 1A on is as if the file ended there; the offset
  // then stays at the 1A, so that Tell stays true.
  const void* eot = std::memchr(buffer_ + from, kEndOfText, end_ - from);
  if (eot == nullptr) return false;
  const size_t at = static_cast<size_t>(static_cast<const char*>(eot) - buffer_);
  offset_ -= end_ - at;
  end_ = at;
  endedEarly_ = true;
  atEnd_ = true;
  return true;
}

void TextInputStream::CheckUnchecked() {
  // The bytes taken already are done with: whoever took them unchecked
  // found no 1A in them.
  CutAtEndOfText(checked_ > pos_ ? checked_ : pos_);
  checked_ = end_;
}

void TextInputStream::Refill(size_t want, bool search) {
  // Nothing is read past a 1A already read.
  if (checked_ != end_) {
    CheckUnchecked();
    if (atEnd_) return;
  }
  if (pos_ > 0) {
    std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    checked_ = end_;
    ++generation_;
  }
  while (end_ < want && !atEnd_) {
    if (checked_ != end_ && CutAtEndOfText(checked_)) break;
    checked_ = end_;
    size_t room = capacity_ - end_;
    if (limit_ - offset_ < room) room = static_cast<size_t>(limit_ - offset_);
    if (room == 0) {
      // The part is read to its end; the input goes on after it.
      atEnd_ = true;
      break;
    }
    // A stop asked ends the input here, as its end would; the run that
    // asked tells the two apart.
    if (progress_ != nullptr && !MayRead()) {
      endedEarly_ = true;
      atEnd_ = true;
      break;
    }
    // A whole file reads on from where it is, so pipes work too; a part
    // reads at its offset. A source that fails may set no errno: it is
    // cleared before, so that a stale one is never taken for the reason.
    if (source_ != nullptr) errno = 0;
    ssize_t got = source_ != nullptr ? source_->Read(buffer_ + end_, room)
                  : partial_         ? pread(fd_, buffer_ + end_, room, static_cast<off_t>(offset_))
                                     : read(fd_, buffer_ + end_, room);
    if (got < 0) {
      if (source_ == nullptr && errno == EINTR) continue;
      error_ = errno;
      if (source_ != nullptr && error_ == 0) reason_ = source_->FailureReason();
      failed_ = true;
      endedEarly_ = true;
      atEnd_ = true;
      break;
    }
    if (got == 0) {
      endedEarly_ = limit_ != kToEnd;
      shortOfPart_ = endedEarly_;
      atEnd_ = true;
      break;
    }
    if (countBytes_ && source_ == nullptr) progress_->AddBytesRead(static_cast<uint64_t>(got));
    offset_ += static_cast<uint64_t>(got);
    end_ += static_cast<size_t>(got);
    if (search && CutAtEndOfText(checked_)) break;
    if (search) checked_ = end_;
  }
  if (search) checked_ = end_;
}

bool TextInputStream::NextChunk(size_t max, ChunkExtent* chunk, size_t* nul) {
  // One raw byte more than the chunk may hold: a CR LF that ends a full
  // chunk takes max + 1 raw bytes for max bytes of text.
  Fill(max + 1);
  size_t avail = end_ - pos_;
  if (avail == 0) return false;
  const char* raw = buffer_ + pos_;
  size_t window = avail < max + 1 ? avail : max + 1;
  const char* lf = FindLf(raw, window, nul);
  chunk->crlf = false;
  if (lf != nullptr) {
    size_t k = static_cast<size_t>(lf - raw);  // LF's offset
    if (k >= 1 && raw[k - 1] == '\r') {
      // CR LF: the CR vanishes, the chunk is the text up to the LF.
      chunk->crlf = true;
      chunk->produced = k;
      chunk->consumed = k + 1;
    } else if (k < max) {
      chunk->produced = chunk->consumed = k + 1;
    } else {
      // The LF is one byte beyond a full chunk.
      chunk->produced = chunk->consumed = max;
    }
  } else {
    chunk->produced = chunk->consumed = avail < max ? avail : max;
  }
  return true;
}

int TextInputStream::ReadChunk(char* out, int size) {
  size_t counted;
  return ReadChunk(out, size, &counted);
}

int TextInputStream::ReadChunk(char* out, int size, size_t* counted) {
  *counted = 0;
  if (!IsOpen() || size < 2) return 0;
  ChunkExtent chunk;
  size_t nul;
  if (!NextChunk(static_cast<size_t>(size - 1), &chunk, &nul)) return 0;
  TakeChunk(out, static_cast<size_t>(size), chunk);
  // The raw window holds no NUL where the text has none: the CR that
  // became an LF is no NUL either.
  *counted = nul < chunk.produced ? nul : chunk.produced;
  return static_cast<int>(chunk.produced);
}

void TextInputStream::SkipChunk(int size) {
  if (!IsOpen() || size < 2) return;
  ChunkExtent chunk;
  if (NextChunk(static_cast<size_t>(size - 1), &chunk)) pos_ += chunk.consumed;
}
