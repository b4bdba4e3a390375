// Converting a log in UTF-8 or EUC-JP to CP932 as it is read, so that the
// text-mode rules, the chunking and the header tests see exactly the bytes
// the same log saved in CP932 gives. A character that CP932 cannot hold,
// and an invalid byte sequence, becomes the geta mark 〓 (81 AC); the marks
// are counted.
//
// The conversion is the C library's: each character's CP932 form is asked
// of iconv the first time the character is met and kept in a table shared
// by every decoder, so a log costs one iconv call per distinct character.
// ASCII is copied as it is, and a run of three-byte UTF-8 characters or of
// two-byte EUC-JP ones is converted by the table without further tests.
// EUC-JP is read as iconv's EUC-JP-MS: plain EUC-JP converts to the same
// CP932 bytes, and the NEC and IBM extensions that Windows-side tools write
// convert too.
//
// Where a sequence is invalid, each maximal part of it that could begin a
// well-formed sequence becomes one mark, and the byte that broke it is read
// afresh; so a line feed (or any ASCII byte) is never taken into a mark,
// and a log read from any line start converts as it does read whole.
#ifndef DOVI_ENGINE_INPUTS_LOG_DECODER_H
#define DOVI_ENGINE_INPUTS_LOG_DECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/byte_source.h"
#include "engine/base/iconv_converter.h"
#include "engine/inputs/log_encoding.h"
#include "engine/reading/text_stream.h"

// The geta mark, in CP932.
constexpr char kGetaMark[] = "\x81\xAC";

// The conversion itself, on bytes in memory.
class Cp932Converter {
 public:
  // `encoding` is kUtf8 or kEucJp.
  explicit Cp932Converter(LogEncoding encoding);
  Cp932Converter(const Cp932Converter&) = delete;
  Cp932Converter& operator=(const Cp932Converter&) = delete;

  // Converts from `*in` up to `end` into `out`, which has room up to
  // `outEnd`, at least 2 bytes. Stops when the room is used up or when the
  // sequence at `*in` is cut by `end`; with `final` such a sequence is
  // converted as it stands (it becomes one mark). `*in` is left after the
  // bytes converted, whose raw offset at the start was `offset`. Returns
  // the bytes written; 0 also when a needed table cannot be had from the
  // library, which failed() then tells.
  size_t Convert(const unsigned char** in, const unsigned char* end, bool final, char* out,
                 char* outEnd, uint64_t offset);

  const ReplacementCount& replaced() const { return replaced_; }
  bool failed() const { return failed_; }

 private:
  // One sequence the plain way, at raw offset `at`: where the input and
  // the output go on after it. Both stay where they were when the
  // sequence is cut by `end` and more may come, or the library failed.
  // Needs room for 2 bytes.
  struct Step {
    const unsigned char* in;
    char* out;
  };
  Step Utf8Unit(const unsigned char* in, const unsigned char* end, bool final, char* o,
                uint64_t at);
  Step EucJpUnit(const unsigned char* in, const unsigned char* end, bool final, char* o,
                 uint64_t at);
  using Unit = Step (Cp932Converter::*)(const unsigned char* in, const unsigned char* end,
                                        bool final, char* o, uint64_t at);
  // Convert for one encoding: its block steps (`Blocks`, in the source)
  // where they can go, its plain step `unit` wherever they cannot.
  template <class Blocks, Unit unit>
  size_t Run(const unsigned char** in, const unsigned char* end, bool final, char* out,
             char* outEnd, uint64_t offset);
  // Writes the CP932 form `entry` (a table entry) of the sequence at raw
  // offset `at`.
  void Put(uint16_t entry, char*& o, uint64_t at);
  void Mark(char*& o, uint64_t at);
  // The table entry for the sequence `bytes`, from the library.
  uint16_t Ask(const char* bytes, size_t size);

  LogEncoding encoding_;
  IconvConverter iconv_;
  bool failed_ = false;
  ReplacementCount replaced_;
};

// Converts all of `text` (its end is the end of the text) from `encoding`
// and appends the result to `out`. No byte-order mark is dropped. False
// when the library cannot convert from `encoding`.
bool ConvertToCp932(LogEncoding encoding, const char* text, size_t size, std::string* out,
                    ReplacementCount* replaced = nullptr, uint64_t offset = 0);

// A log in UTF-8 or EUC-JP read as CP932: the byte source a text stream
// reads when the log needs converting. It reads the raw bytes through a
// text stream of its own or of the caller's, which may read a file, a part
// of one or any other byte source; their 1A, which ends the log, is passed
// on as a 1A, so the stream above ends there as well.
class LogDecoder : public ByteSource {
 public:
  LogDecoder() = default;
  LogDecoder(const LogDecoder&) = delete;
  LogDecoder& operator=(const LogDecoder&) = delete;

  // Converts from `encoding` (kUtf8 or kEucJp) what `raw` (open, not
  // owned, used until the decoder is attached anew) gives from its window
  // on. A UTF-8 byte-order mark at raw offset 0 is dropped.
  void Attach(TextInputStream* raw, LogEncoding encoding);
  // The same for the raw bytes from `begin` to `end` of the file that
  // `file` has open, read through a stream of the decoder's own.
  bool OpenPart(const TextInputStream& file, uint64_t begin, uint64_t end, LogEncoding encoding);
  // Passes over the first `n` bytes of the converted text, which are
  // still converted and counted: for reading on from a place that a
  // stream over this decoder told.
  void SkipText(uint64_t n) { skip_ = n; }

  long Read(char* out, size_t size) override;

  // The marks put in so far.
  ReplacementCount replaced() const;

 private:
  TextInputStream own_;
  TextInputStream* raw_ = nullptr;
  std::unique_ptr<Cp932Converter> converter_;
  uint64_t skip_ = 0;
  bool checkMark_ = false;  // a byte-order mark may stand at the start
  bool endPassed_ = false;  // the 1A that ended the raw bytes was given on
  bool failed_ = false;
  char pending_[2] = {};  // converted bytes that found no room yet
  size_t pendingSize_ = 0;
  size_t pendingPos_ = 0;
};

// The start of a stream's raw bytes, kept so that it can be looked at
// before it is read: for inputs that cannot be read twice, such as pipes.
// As a byte source it gives the bytes kept, then the rest of the stream,
// and a 1A where the stream's bytes ended with one.
class KeptStart : public ByteSource {
 public:
  KeptStart() = default;
  KeptStart(const KeptStart&) = delete;
  KeptStart& operator=(const KeptStart&) = delete;

  // Takes up to `limit` bytes from `raw` (open, not owned, used until the
  // next Keep). False when there is no memory for them. With `look`, the
  // bytes kept are fed to it, and the keeping stops once it is settled:
  // the rest is read as it comes.
  bool Keep(TextInputStream* raw, size_t limit, StartLook* look = nullptr);
  const char* data() const { return kept_.get(); }
  size_t size() const { return size_; }
  // The raw bytes ended within what was kept: it is all of them.
  bool whole() const { return whole_; }

  long Read(char* out, size_t size) override;

 private:
  TextInputStream* raw_ = nullptr;
  std::unique_ptr<char[]> kept_;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool whole_ = false;
  bool endPassed_ = false;
};

// The streams between a file and the text the engine reads, when that is
// not the file's own stream: the start of a pipe kept for a look at its
// encoding, a decoder, and the streams over them. Which are used depends
// on the input; the others stay closed.
struct InputStreams {
  TextInputStream file;  // the file, where the engine has none open
  KeptStart start;
  TextInputStream afterStart;  // reads `start`
  LogDecoder decoder;
  TextInputStream text;  // reads `decoder`
};

#endif  // DOVI_ENGINE_INPUTS_LOG_DECODER_H
