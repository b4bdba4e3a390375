// The text-mode input stream. The logs and reports come from a platform
// whose C library translates line ends; this one does not, so the
// translation lives here: CR LF reads as one LF and a byte 1A ends the
// input. The stream works through a fixed buffer inside the object and
// allocates nothing. Its output twin is in text_output.h.
#ifndef DOVI_ENGINE_READING_TEXT_STREAM_H
#define DOVI_ENGINE_READING_TEXT_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/byte_source.h"

struct RunProgress;

// Where one chunk of the text view lies at the start of the window.
struct ChunkExtent {
  size_t produced;  // bytes of text
  size_t consumed;  // raw bytes it takes
  bool crlf;        // ends in a CR LF, whose CR the text drops
};

struct stat;

class TextInputStream {
 public:
  TextInputStream() = default;
  ~TextInputStream();
  TextInputStream(const TextInputStream&) = delete;
  TextInputStream& operator=(const TextInputStream&) = delete;

  // Opens `path` for reading. Fails for anything that cannot be read as a
  // file, a directory included (errno EISDIR), with errno set.
  bool Open(const char* path);
  // Reads the raw bytes that `source` gives (not owned; it must outlive
  // the stream's use), from its start.
  void OpenSource(ByteSource* source);
  bool IsOpen() const { return fd_ >= 0 || source_ != nullptr; }
  void Close();

  // Reads the raw bytes from `begin` up to `end` of the file `file` has
  // open, through a descriptor of its own, so that several streams can
  // read one file side by side. The text view starts afresh at `begin`;
  // kToEnd reads on to the end of the file.
  bool OpenPart(const TextInputStream& file, uint64_t begin, uint64_t end);
  static constexpr uint64_t kToEnd = UINT64_MAX;

  // The size of the open file when it is a regular file, else false.
  bool RegularFileSize(uint64_t* size) const;

  // Up to `size` raw bytes from `offset` of the open file, untranslated;
  // the count read, or -1 on an error.
  long ReadRawAt(char* out, size_t size, uint64_t offset) const;

  // True when the input ended before the end of the part it was opened
  // for: a 1A, the file's end or a read error came first.
  bool EndedEarly() const { return endedEarly_ || UncheckedHoldsEndOfText(); }
  // True when the file itself ended before the end of the part: it is
  // shorter than when the part was planned.
  bool EndedShortOfPart() const { return shortOfPart_; }

  // The window on the buffered raw bytes, from the next unread byte to
  // the end of what has been read. Raw means before the text-mode rules:
  // a CR LF is still two bytes here; a 1A and what follows never enter,
  // but for the bytes that FillUnchecked brought in (below).
  const char* WindowBegin() const { return buffer_ + pos_; }
  const char* WindowEnd() const { return buffer_ + end_; }
  // Moves the window's start past `n` bytes that the caller has taken.
  void Consume(size_t n) { pos_ += n; }
  // Makes at least `want` raw bytes available in the window (at most the
  // buffer's size), unless the input ends first.
  void Fill(size_t want) {
    if (checked_ != end_) CheckUnchecked();
    if (end_ - pos_ < want && !atEnd_) Refill(want, true);
  }
  // The same for a reader that finds a 1A itself, in the same pass in
  // which it looks at every byte for its own ends: the bytes this brings
  // in are not searched, so that the window may go on past a 1A, until
  // Fill, or any of the calls that read chunks below, cuts it there. Such
  // a reader consumes no byte from a 1A on; the bytes it has consumed are
  // never searched again. The stream never reads on past a 1A it holds.
  void FillUnchecked(size_t want) {
    if (end_ - pos_ < want && !atEnd_) Refill(want, false);
  }
  // How much a read takes at most: a part of a file, or the bytes of a
  // source, at most kBufferSize; a whole file read on from its start, at
  // most kWholeFileBuffer, as a read costs this system about half a
  // microsecond whatever its size and the kernel's copy of so much still
  // stays in the processor's cache. Only what is read takes memory.
  static constexpr size_t kBufferSize = 64 * 1024;
  static constexpr size_t kWholeFileBuffer = 256 * 1024;
  // The file offset of the window's first byte.
  uint64_t Tell() const { return offset_ - (end_ - pos_); }
  // Changes whenever the bytes of the window move within the buffer, so
  // that a pointer into it taken before is stale.
  uint32_t Generation() const { return generation_; }

  // Where the next chunk of at most `max` text bytes lies, cut as fgets
  // cuts it: up to and including the next LF, a CR LF read as one LF.
  // False at the end of the input. `nul`, when given, receives the offset
  // of the first NUL in the raw bytes searched, or a value no smaller than
  // the chunk's length.
  bool NextChunk(size_t max, ChunkExtent* chunk, size_t* nul = nullptr);

  // Copies the chunk at the window's start, as NextChunk found it, to
  // `out`, which has room for `capacity` bytes, adds a NUL and consumes it.
  void TakeChunk(char* out, size_t capacity, const ChunkExtent& chunk);

  // Reads like fgets(buffer, size, stream): at most size - 1 bytes of the
  // text view, up to and including the next LF, then a NUL. Returns the
  // number of bytes stored, 0 when nothing could be read (end of input or
  // a read error). size must be between 2 and kMaxChunk + 1.
  int ReadChunk(char* buffer, int size);

  // The same, and stores the chunk's counted length, which ends at its
  // first NUL, in *counted: found while the line end is searched, so the
  // caller need not measure the copy.
  int ReadChunk(char* buffer, int size, size_t* counted);

  // Consumes the chunk that ReadChunk(buffer, size) would return, without
  // storing it.
  void SkipChunk(int size);

  // Adds the raw bytes read from the file (not from a byte source, which
  // counts its own) to `progress` (null for none), and ends the input as
  // at its end once a stop is asked there; a pipe or a FIFO is waited for
  // in short steps, so that the stop is seen while nothing comes. With
  // `count` false it only stops: for bytes read a second time. Kept
  // across Open and Close; OpenPart takes the file's.
  void SetProgress(RunProgress* progress, bool count = true);

  // Gives the memory of the buffer back to the system, the bytes in the
  // window with it: a later read starts again at the window's first byte,
  // as if they had never been read. For a stream that is done with for a
  // while but stays open, as one that others are opened from.
  void ReleaseBuffer();

  // True once a read error has ended the input.
  bool Failed() const { return failed_; }
  // After a failure: the errno of the read, 0 where the byte source failed
  // without one; and then the source's reason, if it gives one.
  int Error() const { return error_; }
  const char* FailureReason() const { return reason_; }

  // True when `path` names the file this stream has open (links followed).
  bool IsSameFile(const char* path) const;
  // The status of the open file (fstat); false when none is open.
  bool Stat(struct stat* st) const;

  // The open file's device and inode; false when no file is open.
  bool FileIdentity(uint64_t* device, uint64_t* inode) const;

  static constexpr int kMaxChunk = 256;

 private:
  // Takes `fd` with a fresh text view, reading from `begin` to `end` in
  // reads of up to `capacity` bytes.
  void Attach(int fd, bool partial, uint64_t begin, uint64_t end, size_t capacity);
  // Reads on; where `search`, the bytes read are searched for a 1A and
  // the window cut there.
  void Refill(size_t want, bool search);
  // False when a stop was asked before the next read; waits for a pipe.
  bool MayRead();
  // Whether reads wait in steps: a whole pipe or FIFO, with a progress.
  void SetWaiting();
  // Cuts the window at the first 1A from buffer_[from] on; true if there
  // was one.
  bool CutAtEndOfText(size_t from);
  // Searches the bytes from checked_ on, and cuts the window at a 1A.
  void CheckUnchecked();
  bool UncheckedHoldsEndOfText() const;

  int fd_ = -1;
  ByteSource* source_ = nullptr;  // read instead of fd_ when set
  bool atEnd_ = false;            // no more raw bytes will come (end, 1A or error)
  bool failed_ = false;
  int error_ = 0;
  const char* reason_ = nullptr;
  bool endedEarly_ = false;
  bool shortOfPart_ = false;
  bool partial_ = false;  // opened by OpenPart: reads by offset
  RunProgress* progress_ = nullptr;
  bool countBytes_ = false;
  bool waiting_ = false;     // a pipe or a FIFO: waited for in steps
  uint64_t offset_ = 0;      // file offset of the next raw byte to read
  uint64_t limit_ = kToEnd;  // file offset where the part ends
  size_t pos_ = 0;
  size_t end_ = 0;
  size_t checked_ = 0;  // the window holds no 1A before this
  uint32_t generation_ = 0;
  size_t capacity_ = kBufferSize;  // the part of buffer_ that is read into
  char buffer_[kWholeFileBuffer];
};

// Copies a chunk of `produced` text bytes that lies at `from`, where
// `available` bytes may be read, into `out`, which has room for
// `capacity`: its CR LF, where `crlf`, read as LF, and a NUL after it.
// True where the copy took a fixed 96 bytes, so that `out` holds the
// bytes after the chunk too, as they are at `from`.
inline bool CopyChunk(char* out, size_t capacity, const char* from, size_t available,
                      size_t produced, bool crlf) {
  // A copy of fixed length is a few vector moves, where the library's copy
  // of any length is a call; it needs that many valid bytes and room.
  const size_t kShortCopy = 96;
  const bool whole = produced < kShortCopy && capacity >= kShortCopy && available >= kShortCopy;
  if (whole) {
    std::memcpy(out, from, kShortCopy);
  } else {
    std::memcpy(out, from, produced);
  }
  // The CR of a CR LF, at produced - 1, reads as the LF.
  if (crlf) out[produced - 1] = '\n';
  out[produced] = '\0';
  return whole;
}

inline bool TextInputStream::UncheckedHoldsEndOfText() const {
  const size_t from = checked_ > pos_ ? checked_ : pos_;
  return from < end_ && std::memchr(buffer_ + from, 0x1A, end_ - from) != nullptr;
}

inline void TextInputStream::TakeChunk(char* out, size_t capacity, const ChunkExtent& chunk) {
  CopyChunk(out, capacity, buffer_ + pos_, end_ - pos_, chunk.produced, chunk.crlf);
  pos_ += chunk.consumed;
}

#endif  // DOVI_ENGINE_READING_TEXT_STREAM_H
