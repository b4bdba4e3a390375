// The encodings a log and a report may come in, and how the program tells
// UTF-8 from CP932 by content. Every other part of the engine works on
// CP932 bytes: a log in another encoding is converted as it is read
// (log_decoder.h), a report is laid out in CP932 and converted as it is
// written (report_encoding.h).
#ifndef DOVI_ENGINE_INPUTS_LOG_ENCODING_H
#define DOVI_ENGINE_INPUTS_LOG_ENCODING_H

#include <cstddef>
#include <cstdint>

enum class LogEncoding { kCp932, kUtf8, kEucJp, kAuto };
enum class ReportEncoding { kCp932, kUtf8 };

// The names the command line takes: "cp932", "utf-8", "euc-jp", "auto";
// false for any other.
bool ParseLogEncoding(const char* name, LogEncoding* encoding);
// "cp932" or "utf-8".
bool ParseReportEncoding(const char* name, ReportEncoding* encoding);

// The geta marks a conversion to CP932 put in.
struct ReplacementCount {
  int64_t count = 0;
  uint64_t first = 0;  // raw offset in the log of the first one, when count > 0

  // Adds the marks of text that follows.
  void Add(const ReplacementCount& more) {
    if (more.count == 0) return;
    if (count == 0) first = more.first;
    count += more.count;
  }
};

// The well-formed UTF-8 sequences of the Unicode standard: a lead byte
// gives the sequence's length (2 to 4 bytes) and the range of the byte
// after it; false for a byte that leads none (ASCII, a continuation byte,
// C0, C1 and F5 to FF). The bytes after that one are 80 to BF.
inline bool Utf8Lead(unsigned b, int* length, unsigned* low, unsigned* high) {
  *low = 0x80;
  *high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    *length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    *length = 3;
    if (b == 0xE0) *low = 0xA0;
    if (b == 0xED) *high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    *length = 4;
    if (b == 0xF0) *low = 0x90;
    if (b == 0xF4) *high = 0x8F;  // nothing past U+10FFFF
  } else {
    return false;
  }
  return true;
}

// How much of a log `auto` looks at.
constexpr size_t kDetectBytes = 1u << 20;

// Checks text for UTF-8, fed in pieces: whether every sequence so far is
// well formed (no overlong forms, surrogates or code points past
// U+10FFFF), whether one of them was a multi-byte one, and whether the
// text began with a byte-order mark. A sequence cut by the end of a piece
// is completed by the next. Once the text is invalid, the rest is not
// looked at.
class Utf8Check {
 public:
  void Feed(const char* data, size_t size);
  // Ends the text: a sequence still open is invalid when the text really
  // ends there, and allowed when only the part looked at ends.
  void Finish(bool textEnds);
  bool valid() const { return valid_; }
  bool multiByte() const { return multiByte_; }
  // The rule of `auto`: a byte-order mark first, or valid UTF-8 with a
  // multi-byte sequence.
  bool ReadAsUtf8() const { return mark_ || (valid_ && multiByte_); }
  // Nothing more fed can change ReadAsUtf8.
  bool settled() const { return !valid_ && seen_ >= 3; }

 private:
  bool valid_ = true;
  bool multiByte_ = false;
  bool mark_ = false;
  size_t seen_ = 0;                         // bytes fed, up to 3
  int need_ = 0;                            // continuation bytes still due
  unsigned char low_ = 0x80, high_ = 0xBF;  // range of the next one
};

// Checks text for EUC-JP the same way: whether every byte above 7F so far
// belongs to a well-formed sequence (A1-FE A1-FE, a JIS X 0208 character;
// 8E A1-DF, a half-width katakana; 8F A1-FE A1-FE, a JIS X 0212
// character), and how many of the two- and three-byte characters are
// hiragana (A4 A1 to A4 F3).
//
// Text in CP932 is seldom valid EUC-JP: its hiragana, katakana, full-width
// signs and most kanji begin with a byte from 81 to 9F, which no EUC-JP
// sequence does. What can pass is text of half-width katakana and a few
// kanji, whose byte pairs then read as EUC-JP characters spread over all
// rows; Japanese text in EUC-JP is a third or more hiragana. So `auto`
// takes a log for EUC-JP when its start is valid EUC-JP and at least
// kMinHiragana of its characters, and one in kHiraganaShare, are
// hiragana; a start with fewer Japanese characters than that stays CP932.
class EucJpCheck {
 public:
  void Feed(const char* data, size_t size);
  // Ends the text, as Utf8Check::Finish does.
  void Finish(bool textEnds);
  bool valid() const { return valid_; }
  int64_t characters() const { return characters_; }
  int64_t hiragana() const { return hiragana_; }
  bool ReadAsEucJp() const {
    return valid_ && hiragana_ >= kMinHiragana && hiragana_ * kHiraganaShare >= characters_;
  }
  bool settled() const { return !valid_; }

  static constexpr int64_t kMinHiragana = 4;
  static constexpr int64_t kHiraganaShare = 8;

 private:
  bool valid_ = true;
  int need_ = 0;            // bytes of the sequence still due
  unsigned char lead_ = 0;  // the sequence's first byte
  int64_t characters_ = 0;
  int64_t hiragana_ = 0;
};

// What the start of a log shows by the rules of `auto`: UTF-8 (a
// byte-order mark, or valid UTF-8 with a multi-byte sequence), else
// EUC-JP (EucJpCheck), else CP932. Fed in pieces; settled once no more
// text can change what it shows.
class StartLook {
 public:
  void Feed(const char* data, size_t size) {
    if (!utf8_.settled()) utf8_.Feed(data, size);
    if (!euc_.settled()) euc_.Feed(data, size);
  }
  void Finish(bool textEnds) {
    utf8_.Finish(textEnds);
    euc_.Finish(textEnds);
  }
  bool settled() const { return utf8_.settled() && euc_.settled(); }
  LogEncoding Shown() const {
    if (utf8_.ReadAsUtf8()) return LogEncoding::kUtf8;
    return euc_.ReadAsEucJp() ? LogEncoding::kEucJp : LogEncoding::kCp932;
  }

 private:
  Utf8Check utf8_;
  EucJpCheck euc_;
};

// The encoding `auto` reads text that begins with `data` in, cut as for
// StartsAsUtf8.
LogEncoding StartEncoding(const char* data, size_t size, bool textEnds);

// The name the command line gives an encoding: "cp932", "utf-8",
// "euc-jp" or "auto".
const char* LogEncodingName(LogEncoding encoding);

// True when text that begins with `data` is read as UTF-8 by `auto`.
// `data` holds the first kDetectBytes of the log or all of it, cut at the
// first 1A, which ends the log; `textEnds` says that the text ends with
// `data`.
bool StartsAsUtf8(const char* data, size_t size, bool textEnds);

// The same rule for a previous report, which its column header line tells
// best: `data` holds the start of the report (cut like a log's). The
// header line, the first line that begins with "No.", is UTF-8 when it is
// valid UTF-8 with a multi-byte sequence, which its Japanese column titles
// give, and CP932 when it holds other bytes above 7F. A header line of
// ASCII only (the rank, ID and handle columns alone) leaves it to the
// whole of `data`, as for a log.
bool ReportIsUtf8(const char* data, size_t size, bool textEnds);

#endif  // DOVI_ENGINE_INPUTS_LOG_ENCODING_H
