// The text-mode input stream. The logs and reports come from a platform
// whose C library translates line ends; this one does not, so the
// translation lives here: CR LF reads as one LF and a byte 1A ends the
// input. The stream works through a fixed buffer inside the object and
// allocates nothing. Its output twin is in text_output.h.
#ifndef DOVI_ENGINE_TEXT_STREAM_H
#define DOVI_ENGINE_TEXT_STREAM_H

#include <cstddef>
#include <cstdint>

struct stat;

class TextInputStream {
 public:
  TextInputStream() = default;
  ~TextInputStream();
  TextInputStream(const TextInputStream&) = delete;
  TextInputStream& operator=(const TextInputStream&) = delete;

  // Opens `path` for reading. Fails for anything that cannot be read as a
  // file, a directory included.
  bool Open(const char* path);
  bool IsOpen() const { return fd_ >= 0; }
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
  bool EndedEarly() const { return endedEarly_; }
  // True when the file itself ended before the end of the part: it is
  // shorter than when the part was planned.
  bool EndedShortOfPart() const { return shortOfPart_; }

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

  // Consumes the chunks that ReadChunk(buffer, size) would return next for
  // as long as each can be counted unseen: it holds no NUL, its line ends
  // within the buffer, and it is shorter than `keep` bytes or does not
  // begin with a digit. Adds their number to *chunks and their lengths to
  // *bytes. Then reads the first chunk in doubt as ReadChunk(buffer, size,
  // counted) does; where the skipper has already found that chunk's end,
  // the chunk is taken from there without a second search.
  int SkipPlainThenReadChunk(char* buffer, int size, size_t keep, int64_t* chunks,
                             int64_t* bytes, size_t* counted);

  // True once a read error has ended the input.
  bool Failed() const { return failed_; }

  // True when `path` names the file this stream has open (links followed).
  bool IsSameFile(const char* path) const;
  // The status of the open file (fstat); false when none is open.
  bool Stat(struct stat* st) const;

  static constexpr int kMaxChunk = 256;

  // Makes every stream scan without the processor-specific fast path, so
  // that tests cover the path other processors take.
  static void UseBaselineScanOnly(bool on);

 private:
  // Takes `fd` with a fresh text view, reading from `begin` to `end`.
  void Attach(int fd, bool partial, uint64_t begin, uint64_t end);
  // Makes at least `want` raw bytes available after pos_, unless the input
  // ends first.
  void Fill(size_t want) {
    if (end_ - pos_ < want && !atEnd_) Refill(want);
  }
  void Refill(size_t want);
  // `nul`, when given, receives the offset of the first NUL in the raw
  // window searched, or a value no smaller than the chunk's length.
  bool NextChunk(size_t max, size_t* produced, size_t* consumed, bool* crlf,
                 size_t* nul = nullptr);
  // The skipping part of SkipPlainThenReadChunk; true when it stopped at a
  // chunk whose extent it found, given in the three outputs as NextChunk
  // gives them.
  bool SkipPlainFound(int size, size_t keep, int64_t* chunks, int64_t* bytes, size_t* produced,
                      size_t* consumed, bool* crlf);
  // Copies the chunk of `produced` text bytes at pos_ to `out` and moves
  // past its `consumed` raw bytes.
  void TakeChunk(char* out, int size, size_t produced, size_t consumed, bool crlf);

  static constexpr size_t kBufferSize = 64 * 1024;
  int fd_ = -1;
  bool atEnd_ = false;  // no more raw bytes will come (end, 1A or error)
  bool failed_ = false;
  bool endedEarly_ = false;
  bool shortOfPart_ = false;
  bool partial_ = false;     // opened by OpenPart: reads by offset
  uint64_t offset_ = 0;      // file offset of the next raw byte to read
  uint64_t limit_ = kToEnd;  // file offset where the part ends
  size_t pos_ = 0;
  size_t end_ = 0;
  char buffer_[kBufferSize];
};

#endif  // DOVI_ENGINE_TEXT_STREAM_H
