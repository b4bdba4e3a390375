#include "tests/fuzz/fuzz_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/inputs/log_decoder.h"
#include "engine/reading/text_stream.h"
#include "engine/report/report_encoding.h"
#include "engine/report/text_output.h"
#include "engine/run/log_analyzer.h"
#include "tests/fuzz/check_failure.h"
#include "tests/support/export_checks.h"
#include "tests/support/reference_model.h"
#include "tests/support/text_lines.h"

namespace dovi_fuzz {
using reference::ExchangeSort;
using reference::Keys;
using reference::ModelChunks;
using reference::RankingKeys;
using reference::SaturatedSum;

namespace {

std::string g_inputName;

}  // namespace

std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void Fail(const char* check, const std::string& what) {
  std::fprintf(stderr, "FAILED %s%s%s: %s\n", check, g_inputName.empty() ? "" : " on ",
               g_inputName.c_str(), what.c_str());
  std::fflush(stderr);
  std::abort();
}

namespace {

// One directory per process for the files a check writes; several fuzzing
// processes run side by side.
class Scratch {
 public:
  static Scratch& Get() {
    static Scratch scratch;
    return scratch;
  }
  std::string File(const char* name) {
    std::string path = dir_ + "/" + name;
    for (const std::string& known : files_)
      if (known == path) return path;
    files_.push_back(path);
    return path;
  }
  ~Scratch() {
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }

 private:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dovi-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir_ = buffer.data();
  }
  std::string dir_;
  std::vector<std::string> files_;
};

void WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
  std::fclose(f);
  return bytes;
}

class RecordingDisplay : public MessageDisplay {
 public:
  void ShowMessage(const char* text, int type) override {
    texts.push_back(text);
    types.push_back(type);
  }
  std::vector<std::string> texts;
  std::vector<int> types;
};

// Byte 0: OutLast1 ... OutLines1 (bits 0 to 7). Byte 1: OutLines2,
// OutLines3, OutPer (bits 0 to 2), Sorttype (bits 3 and 4: 0, 1, 2 or 3),
// HP_T_H (bit 5), HP_colon (bit 6). Bit 7 of byte 1 is the check's own.
ReportSettings SettingsFromBytes(uint8_t a, uint8_t b) {
  ReportSettings s{};
  int32_t* flags[11] = {&s.OutLast1,  &s.OutLast2,  &s.OutTimes1, &s.OutTimes2,
                        &s.OutBytes1, &s.OutBytes2, &s.OutBytes3, &s.OutLines1,
                        &s.OutLines2, &s.OutLines3, &s.OutPer};
  const unsigned bits = a | (static_cast<unsigned>(b & 7) << 8);
  for (int i = 0; i < 11; ++i) *flags[i] = (bits >> i) & 1;
  s.Sorttype = (b >> 3) & 3;
  s.HP_T_H = (b >> 5) & 1;
  s.HP_colon = (b >> 6) & 1;
  return s;
}

// The white space that a scanning %8s stops at, as the reader has it.
bool IsSpaceByte(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool HasNul(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

bool SameRecord(const PosterRecord& a, const PosterRecord& b) {
  return std::strcmp(a.id, b.id) == 0 && std::strcmp(a.handle, b.handle) == 0 &&
         a.times == b.times && a.bytes == b.bytes && a.lines == b.lines;
}

bool IsEmptyRecord(const PosterRecord& r) {
  return r.id[0] == '\0' && r.handle[0] == '\0' && r.times == 0 && r.bytes == 0 && r.lines == 0;
}

// The poster table after a run: bounded, terminated strings, distinct IDs,
// totals equal to the sums over the posters, ranked by Sorttype.
void CheckPosterTable(const CLogAnalyzer& e) {
  const char* kCheck = "poster table";
  const int n = e.m_posterCount;
  EXPECT(n >= 0 && n <= kPosterSlots, "poster count %d", n);
  int64_t times = 0, bytes = 0, lines = 0;
  std::set<std::string> ids;
  for (int i = 0; i < kPosterSlots; ++i) {
    const PosterRecord& p = e.m_posters[i];
    EXPECT(HasNul(p.id, sizeof p.id) && HasNul(p.handle, sizeof p.handle), "slot %d", i);
    if (i >= n) {
      EXPECT(IsEmptyRecord(p), "slot %d beyond the count %d is used", i, n);
      continue;
    }
    // A recognised header always gives an ID of 8 bytes.
    EXPECT(std::strlen(p.id) == 8, "slot %d id length %zu", i, std::strlen(p.id));
    EXPECT(p.times >= 1 && p.bytes >= 0 && p.lines >= 0, "slot %d counts %d %d %d", i, p.times,
           p.bytes, p.lines);
    EXPECT(ids.insert(p.id).second, "slot %d repeats ID %s", i, p.id);
    times += p.times;
    bytes += p.bytes;
    lines += p.lines;
  }
  // Each count saturates on its own, so a total equals the sum of the
  // posters' counts until both pass the 32-bit limit.
  EXPECT(e.m_totalTimes == SaturatedSum(times), "times total %d, sum %lld", e.m_totalTimes,
         static_cast<long long>(times));
  EXPECT(e.m_totalBytes == SaturatedSum(bytes), "bytes total %d, sum %lld", e.m_totalBytes,
         static_cast<long long>(bytes));
  EXPECT(e.m_totalLines == SaturatedSum(lines), "lines total %d, sum %lld", e.m_totalLines,
         static_cast<long long>(lines));
  for (int i = 0; i + 1 < n; ++i) {
    Keys a = RankingKeys(e.m_posters[i], e.m_settings.Sorttype);
    Keys b = RankingKeys(e.m_posters[i + 1], e.m_settings.Sorttype);
    EXPECT(a.first > b.first || (a.first == b.first && a.second >= b.second),
           "Sorttype %d: rank %d (%d, %d) before rank %d (%d, %d)", e.m_settings.Sorttype, i + 1,
           a.first, a.second, i + 2, b.first, b.second);
  }
}

// The report's shape: CR LF line ends, the version line where the caller
// wrote one, the header line, two equal dash lines as long as the header
// line, one row per poster beginning with its rank, the totals line.
void CheckReportShape(const std::string& report, int posterCount, bool versionLine) {
  const char* kCheck = "report shape";
  EXPECT(report.size() >= 2 && report.compare(report.size() - 2, 2, "\r\n") == 0,
         "the report does not end in CR LF (%zu bytes)", report.size());
  EXPECT(report.find('\0') == std::string::npos, "NUL byte at %zu", report.find('\0'));
  std::string fault;
  const std::vector<std::string> lines = SplitCrLfLines(report, &fault);
  EXPECT(fault.empty(), "%s", fault.c_str());
  const size_t first = versionLine ? 1 : 0;
  const size_t rows = static_cast<size_t>(posterCount);
  EXPECT(lines.size() == first + 4 + rows, "%zu lines for %d posters", lines.size(), posterCount);
  if (versionLine) {
    EXPECT(lines[0].compare(0, 15, "Dovi ver 1.30 (") == 0 && lines[0].back() == ')',
           "version line [%s]", lines[0].c_str());
  }
  const std::string& header = lines[first];
  const std::string& dashes = lines[first + 1];
  EXPECT(header.compare(0, 3, "No.") == 0, "header line [%s]", header.c_str());
  EXPECT(header.size() >= 29 && header.size() <= 101, "header line of %zu bytes", header.size());
  EXPECT(dashes == std::string(header.size(), '-'), "dash line [%s] under a header of %zu bytes",
         dashes.c_str(), header.size());
  EXPECT(lines[first + 2 + rows] == dashes, "second dash line [%s]",
         lines[first + 2 + rows].c_str());
  // Cells are never narrower than their columns: a wide number only makes
  // its line longer.
  for (size_t i = 0; i <= rows; ++i) {
    const bool totals = i == rows;
    const std::string& line = lines[first + 2 + (totals ? i + 1 : i)];
    const std::string rank = Format("%3d", totals ? posterCount : static_cast<int>(i) + 1);
    EXPECT(line.compare(0, rank.size(), rank) == 0 && line.size() > rank.size() &&
               (line[rank.size()] == ' ' || line[rank.size()] == '('),
           "line of rank %s: [%s]", rank.c_str(), line.c_str());
    EXPECT(line.size() >= header.size(), "line of rank %s has %zu bytes, the header %zu",
           rank.c_str(), line.size(), header.size());
  }
}

void CheckTextView(const std::string& path, const std::string& raw, int bufferSize) {
  const char* kCheck = "text view";
  std::vector<std::string> expected = ModelChunks(raw, static_cast<size_t>(bufferSize - 1));
  auto stream = std::make_unique<TextInputStream>();
  EXPECT(stream->Open(path.c_str()), "cannot open %s", path.c_str());
  std::vector<char> buffer(static_cast<size_t>(bufferSize) + 1, '\x55');
  size_t index = 0;
  for (;;) {
    int got = stream->ReadChunk(buffer.data(), bufferSize);
    if (got == 0) break;
    EXPECT(got > 0 && got < bufferSize, "chunk %zu of %d bytes in a buffer of %d", index, got,
           bufferSize);
    EXPECT(buffer[static_cast<size_t>(got)] == '\0', "chunk %zu not terminated", index);
    EXPECT(index < expected.size(), "extra chunk %zu with buffer %d", index, bufferSize);
    EXPECT(std::string(buffer.data(), static_cast<size_t>(got)) == expected[index],
           "chunk %zu with buffer %d: %d bytes, model %zu", index, bufferSize, got,
           expected[index].size());
    ++index;
  }
  EXPECT(index == expected.size(), "%zu chunks with buffer %d, model %zu", index, bufferSize,
         expected.size());
  EXPECT(stream->ReadChunk(buffer.data(), bufferSize) == 0 && !stream->Failed(),
         "input goes on after its end");
}

// Two runs' poster tables, slot by slot, and their totals; `a` and `b`
// name them in a report.
void ExpectSameTable(const CLogAnalyzer& x, const CLogAnalyzer& y, const char* a, const char* b,
                     const char* kCheck) {
  EXPECT(x.m_posterCount == y.m_posterCount, "%s found %d posters, %s %d", a, x.m_posterCount, b,
         y.m_posterCount);
  for (int i = 0; i < x.m_posterCount; ++i)
    EXPECT(SameRecord(x.m_posters[i], y.m_posters[i]),
           "rank %d: %s [%s] [%s] %d %d %d, %s [%s] [%s] %d %d %d", i + 1, a, x.m_posters[i].id,
           x.m_posters[i].handle, x.m_posters[i].times, x.m_posters[i].bytes, x.m_posters[i].lines,
           b, y.m_posters[i].id, y.m_posters[i].handle, y.m_posters[i].times, y.m_posters[i].bytes,
           y.m_posters[i].lines);
  EXPECT(x.m_totalTimes == y.m_totalTimes && x.m_totalBytes == y.m_totalBytes &&
             x.m_totalLines == y.m_totalLines,
         "totals: %s %d %d %d, %s %d %d %d", a, x.m_totalTimes, x.m_totalBytes, x.m_totalLines, b,
         y.m_totalTimes, y.m_totalBytes, y.m_totalLines);
}

void ExpectCompleted(const RecordingDisplay& display, int result, const char* kCheck) {
  EXPECT(result == 1, "Run returned %d (%s)", result,
         display.texts.empty() ? "no message" : display.texts.back().c_str());
  EXPECT(display.types.size() == 1 && display.types[0] == kMessageInformation,
         "%zu messages after a completed run", display.types.size());
}

// Whether an ID reads back whole: the reader takes the ID as a scanning
// %8s does, so an ID with white space in it does not, by design.
bool ReadsBackWhole(const char* id) {
  size_t n = std::strlen(id);
  if (n == 0 || n > 8) return false;
  for (size_t i = 0; i < n; ++i)
    if (IsSpaceByte(static_cast<unsigned char>(id[i]))) return false;
  return true;
}

// The previous table read from a report of `writer`'s posters, written
// with `written` settings: every row of rank up to 1023 whose ID reads back
// whole gives back its ID and the counts of the columns the report had,
// and the totals come back likewise. With `exact`, every row is of that
// kind, so the table must match row for row.
void CheckReadBack(const CLogAnalyzer& reader, const CLogAnalyzer& writer,
                   const ReportSettings& written, bool exact) {
  const char* kCheck = "read back";
  const int n = writer.m_posterCount;
  const int stored = n < 1023 ? n : 1023;
  EXPECT(reader.m_prevCount >= 0 && reader.m_prevCount <= stored, "previous count %d of %d rows",
         reader.m_prevCount, n);
  if (exact)
    EXPECT(reader.m_prevCount == stored, "previous count %d of %d rows", reader.m_prevCount, n);
  for (int k = 0; k < kPosterSlots; ++k) {
    const PosterRecord& got = reader.m_prevPosters[k];
    EXPECT(HasNul(got.id, sizeof got.id) && got.handle[0] == '\0', "slot %d", k);
    if (k >= stored) {
      EXPECT(IsEmptyRecord(got), "slot %d of %d rows is filled", k, n);
      continue;
    }
    const PosterRecord& want = writer.m_posters[k];
    if (!ReadsBackWhole(want.id)) continue;
    EXPECT(std::strcmp(got.id, want.id) == 0, "rank %d: ID [%s], written [%s]", k + 1, got.id,
           want.id);
    EXPECT(got.times == (written.OutTimes1 ? want.times : 0) &&
               got.bytes == (written.OutBytes1 ? want.bytes : 0) &&
               got.lines == (written.OutLines1 ? want.lines : 0),
           "rank %d: counts %d %d %d, written %d %d %d (columns %d %d %d)", k + 1, got.times,
           got.bytes, got.lines, want.times, want.bytes, want.lines, written.OutTimes1,
           written.OutBytes1, written.OutLines1);
  }
  EXPECT(reader.m_prevTotalTimes == (written.OutTimes1 ? writer.m_totalTimes : 0) &&
             reader.m_prevTotalBytes == (written.OutBytes1 ? writer.m_totalBytes : 0) &&
             reader.m_prevTotalLines == (written.OutLines1 ? writer.m_totalLines : 0),
         "totals %d %d %d, written %d %d %d", reader.m_prevTotalTimes, reader.m_prevTotalBytes,
         reader.m_prevTotalLines, writer.m_totalTimes, writer.m_totalBytes, writer.m_totalLines);
}

// True when the CP932 bytes `id` come back as they were from UTF-8: every
// byte part of a character that converts both ways to itself.
bool SurvivesUtf8(const char* id) {
  std::string utf8, back;
  return reference::Iconv("CP932", "UTF-8", id, &utf8) &&
         reference::Iconv("UTF-8", "CP932", utf8, &back) && back == id;
}

// A report read as CP932 and its twin in UTF-8 read with the encoding
// found by content: the same ranks, counts, totals and switched-off
// columns, and the same IDs where an ID survives the conversion.
void ExpectSameReading(int resultCp932, const CLogAnalyzer& cp932, int resultTwin,
                       const CLogAnalyzer& twin, const char* kCheck) {
  EXPECT(resultCp932 == resultTwin, "read as CP932 %d, its UTF-8 twin %d", resultCp932, resultTwin);
  EXPECT(cp932.m_prevCount == twin.m_prevCount, "previous count %d, the UTF-8 twin's %d",
         cp932.m_prevCount, twin.m_prevCount);
  for (int k = 0; k < kPosterSlots; ++k) {
    const PosterRecord& a = cp932.m_prevPosters[k];
    const PosterRecord& b = twin.m_prevPosters[k];
    EXPECT(a.times == b.times && a.bytes == b.bytes && a.lines == b.lines,
           "slot %d: counts %d %d %d, the UTF-8 twin's %d %d %d", k, a.times, a.bytes, a.lines,
           b.times, b.bytes, b.lines);
    EXPECT(std::strlen(a.id) == std::strlen(b.id), "slot %d: ID [%s], the UTF-8 twin's [%s]", k,
           a.id, b.id);
    if (SurvivesUtf8(a.id))
      EXPECT(std::strcmp(a.id, b.id) == 0, "slot %d: ID [%s], the UTF-8 twin's [%s]", k, a.id,
             b.id);
  }
  EXPECT(cp932.m_prevTotalTimes == twin.m_prevTotalTimes &&
             cp932.m_prevTotalBytes == twin.m_prevTotalBytes &&
             cp932.m_prevTotalLines == twin.m_prevTotalLines,
         "totals %d %d %d, the UTF-8 twin's %d %d %d", cp932.m_prevTotalTimes,
         cp932.m_prevTotalBytes, cp932.m_prevTotalLines, twin.m_prevTotalTimes,
         twin.m_prevTotalBytes, twin.m_prevTotalLines);
  EXPECT(std::memcmp(&cp932.m_settings, &twin.m_settings, sizeof twin.m_settings) == 0,
         "the UTF-8 twin switched off other columns");
}

// Reads the previous report at `path` as the run does (its encoding found
// by content), or with `forceCp932` as CP932.
int ReadPrevious(CLogAnalyzer& e, const std::string& path, bool forceCp932, const char* kCheck) {
  const bool opened = forceCp932 ? e.m_prevFile.Open(path.c_str()) : e.OpenPrevReport(path.c_str());
  EXPECT(opened, "cannot open %s", path.c_str());
  const int result = e.ReadPrevReport();
  EXPECT(!e.m_prevFile.Failed(), "reading %s failed", path.c_str());
  e.ClosePrevReport();
  return result;
}

// The change columns whose count column the previous report lacks are
// switched off, and nothing else changes.
void CheckSwitchedOff(const ReportSettings& before, const ReportSettings& after,
                      const ReportSettings& written) {
  const char* kCheck = "switched-off columns";
  EXPECT(after.OutTimes2 == (written.OutTimes1 ? before.OutTimes2 : 0) &&
             after.OutBytes2 == (written.OutBytes1 ? before.OutBytes2 : 0) &&
             after.OutLines2 == (written.OutLines1 ? before.OutLines2 : 0),
         "change flags %d %d %d from %d %d %d", after.OutTimes2, after.OutBytes2, after.OutLines2,
         before.OutTimes2, before.OutBytes2, before.OutLines2);
  ReportSettings a = after, b = before;
  a.OutTimes2 = b.OutTimes2 = a.OutBytes2 = b.OutBytes2 = a.OutLines2 = b.OutLines2 = 0;
  EXPECT(std::memcmp(&a, &b, sizeof a) == 0, "other settings changed");
}

// Bytes from the input, then, once it is used up, from a generator seeded
// by it: a short input still describes a full table.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    state_ = h | 1;
  }
  uint8_t Byte() {
    if (pos_ < size_) return data_[pos_++];
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint8_t>(state_ >> 32);
  }
  uint32_t U16() { return Byte() | (static_cast<uint32_t>(Byte()) << 8); }
  uint32_t U32() { return U16() | (U16() << 16); }

  // A count as a run can produce it: small, around the column widths, or
  // at the 32-bit limit where the counts saturate.
  int32_t Count() {
    static const int32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};
    switch (Byte() & 7) {
      case 0: return 0;
      case 1: return Byte() % 10;
      case 2: return static_cast<int32_t>(U16());
      case 3: return static_cast<int32_t>(U32() % 100000000);
      case 4: return static_cast<int32_t>(U32() & 0x7FFFFFFF);
      case 5: return INT32_MAX - Byte() % 3;
      default: return kPowers[Byte() % 10] - (Byte() & 1);
    }
  }
  // A count of a previous report, which may have been edited: any value.
  int32_t AnyCount() {
    uint8_t c = Byte();
    if ((c & 15) == 15) return INT32_MIN;
    int32_t v = Count();
    return (c & 16) ? -v : v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  uint64_t state_;
};

// An ID that reads back whole: 1 to 8 bytes, no white space, no NUL (which
// ends the string) and no 1A (which ends a text-mode input; a log never
// yields one).
void MakeId(ByteSource& src, char* id) {
  uint8_t c = src.Byte();
  size_t n = (c & 3) == 0 ? 1 + (c >> 2) % 8 : 8;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = src.Byte();
    if (b == 0 || b == 0x1A || IsSpaceByte(b)) b = static_cast<uint8_t>('A' + b % 26);
    id[i] = static_cast<char>(b);
  }
  id[n] = '\0';
}

// A handle as header recognition yields one: up to 16 bytes of anything
// but NUL, LF and 1A.
void MakeHandle(ByteSource& src, char* handle) {
  size_t n = src.Byte() % 17;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = src.Byte();
    if (b == 0 || b == '\n' || b == 0x1A) b = '_';
    handle[i] = static_cast<char>(b);
  }
  handle[n] = '\0';
}

int PosterCount(ByteSource& src) {
  switch (src.Byte() & 3) {
    case 0: return src.Byte() % 8;
    case 1: return static_cast<int>(src.U16() % (kPosterSlots + 1));
    case 2: return 995 + src.Byte() % 31;  // around the ranks that widen
    default: return src.Byte() % 64;
  }
}

// The sums of the posters' counts, for the totals.
struct Sums {
  int64_t times = 0, bytes = 0, lines = 0;
};

// A poster's counts from the input, added to `sums`.
void MakeCounts(ByteSource& src, PosterRecord& p, Sums* sums) {
  p.times = src.Count();
  p.bytes = src.Count();
  p.lines = src.Count();
  sums->times += p.times;
  sums->bytes += p.bytes;
  sums->lines += p.lines;
}

// The first `n` slots as the table, with the totals saturated as the
// booking saturates them.
void SetPosters(CLogAnalyzer& e, int n, const Sums& sums) {
  e.m_posterCount = n;
  e.m_totalTimes = SaturatedSum(sums.times);
  e.m_totalBytes = SaturatedSum(sums.bytes);
  e.m_totalLines = SaturatedSum(sums.lines);
}

void WriteVersionLine(TextOutputStream& out) { out.Write("Dovi ver 1.30 (fuzz)\n"); }

// A small log with both header layouts, for the previous-report target.
const char kFixedLog[] =
    "text before the first header\n"
    "00001/00001 AAA00001  Tanuki            2026/01/02 03:04\n"
    "(taken with the header)\n"
    "(taken with the header)\n"
    "hello\n"
    "world\n"
    "012  [26/01/02 03:05]  BBB00002      RE:Kitsune/sample title\n"
    "one line\n"
    "00002/00002 CCC00003  Tanuki2           2026/01/02 03:06\n"
    "\n"
    "\n"
    "body\n"
    "013  [26/01/02 03:07]  AAA00001      #12 Tanuki:again\n"
    "a longer line of the body, long enough to count as more than one chunk of eighty bytes\n";

// The reading loop in its plain form (see the reference model): Run must
// give the same table.
void PlainReadingLoop(CLogAnalyzer& e, const std::string& log) {
  const char* kCheck = "plain reading loop";
  EXPECT(reference::PlainReadingLoop(e, log), "cannot open %s", log.c_str());
}

// A few messages booked on top of the table, through the engine's lookup
// and booking, with bodies up to the 32-bit limit: the counts saturate
// there, and the totals stay the sums over the posters, saturated.
void BookMessages(CLogAnalyzer& e, ByteSource& src) {
  const char* kCheck = "booking";
  const int bookings = src.Byte() % 8;
  for (int b = 0; b < bookings; ++b) {
    char id[9];
    char handle[17];
    int expected;
    const int n = e.m_posterCount;
    if (n > 0 && (src.Byte() & 1)) {
      std::memcpy(id, e.m_posters[src.U16() % static_cast<uint32_t>(n)].id, sizeof id);
    } else {
      MakeId(src, id);
    }
    MakeHandle(src, handle);
    expected = n < kPosterSlots ? n : -1;
    for (int i = 0; i < n; ++i) {
      if (std::strcmp(e.m_posters[i].id, id) == 0) {
        expected = i;
        break;
      }
    }
    const int index = e.FindOrAddPoster(id, handle);
    EXPECT(index == expected, "FindOrAddPoster(%s) gave %d, the first slot with it is %d", id,
           index, expected);
    if (index < 0) continue;
    EXPECT(std::strcmp(e.m_posters[index].id, id) == 0 &&
               std::strcmp(e.m_posters[index].handle, handle) == 0,
           "slot %d after FindOrAddPoster(%s)", index, id);
    e.m_msg.bytes = src.Count();
    e.m_msg.lines = src.Count();
    e.EndMessage(index);
  }
  int64_t times = 0, bytes = 0, lines = 0;
  for (int i = 0; i < e.m_posterCount; ++i) {
    times += e.m_posters[i].times;
    bytes += e.m_posters[i].bytes;
    lines += e.m_posters[i].lines;
  }
  EXPECT(e.m_totalTimes == SaturatedSum(times) && e.m_totalBytes == SaturatedSum(bytes) &&
             e.m_totalLines == SaturatedSum(lines),
         "totals %d %d %d, sums %lld %lld %lld", e.m_totalTimes, e.m_totalBytes, e.m_totalLines,
         static_cast<long long>(times), static_cast<long long>(bytes),
         static_cast<long long>(lines));
}

}  // namespace

void SetInputName(const char* name) { g_inputName = name != nullptr ? name : ""; }

void CheckReadingLoop(const uint8_t* data, size_t size) {
  const char* kCheck = "reading loop";
  if (size < 2) return;
  const ReportSettings settings = SettingsFromBytes(data[0], data[1]);
  const bool compare = (data[1] & 0x80) != 0;
  Scratch& scratch = Scratch::Get();
  const std::string log = scratch.File("log");
  const std::string out1 = scratch.File("report1");
  const std::string out2 = scratch.File("report2");
  const std::string raw(reinterpret_cast<const char*>(data) + 2, size - 2);
  WriteFile(log, raw.data(), raw.size());

  RecordingDisplay display;
  auto first = std::make_unique<CLogAnalyzer>(&display);
  first->m_settings = settings;
  int result = first->Run(log.c_str(), out1.c_str(), nullptr);
  ExpectCompleted(display, result, kCheck);
  CheckPosterTable(*first);
  const std::string report1 = ReadFile(out1);
  CheckReportShape(report1, first->m_posterCount, true);

  auto plain = std::make_unique<CLogAnalyzer>();
  plain->m_settings = settings;
  PlainReadingLoop(*plain, log);
  ExpectSameTable(*first, *plain, "Run", "the plain loop", kCheck);

  // The same log read in 2 to 8 parts side by side: the same table and
  // the same report, but for the path in its first line.
  {
    RecordingDisplay displayParts;
    auto parts = std::make_unique<CLogAnalyzer>(&displayParts);
    parts->m_settings = settings;
    parts->SetReadingThreads(2 + static_cast<int>((data[0] ^ size) % 7), 1);
    const std::string outParts = scratch.File("report-parts");
    result = parts->Run(log.c_str(), outParts.c_str(), nullptr);
    ExpectCompleted(displayParts, result, kCheck);
    ExpectSameTable(*first, *parts, "Run", "the run in parts", kCheck);
    const std::string b = ReadFile(outParts);
    EXPECT(report1.substr(report1.find('\n') + 1) == b.substr(b.find('\n') + 1),
           "the run in parts wrote another report");
  }

  // The reading loop's view of the log, at its own buffer size, the
  // previous report's, and one more that the input chooses.
  CheckTextView(log, raw, kLineBufferSize);
  CheckTextView(log, raw, kPrevLineBufferSize);
  CheckTextView(log, raw, 2 + static_cast<int>((data[0] * 7u + size) % TextInputStream::kMaxChunk));
  // The same bytes behind a filler that puts them across the stream's
  // first buffer refill, at an offset the input chooses; for one input in
  // eight, as it costs more than the rest of the check.
  if ((data[0] ^ size) % 8 == 0) {
    static const char kFill[] = "filler line, CR LF ended, thirty-one bytes or so\r\n";
    std::string padded;
    const size_t fill = TextInputStream::kWholeFileBuffer - 300 + (data[1] * 31u + size) % 600;
    while (padded.size() < fill) padded += kFill;
    padded.resize(fill);
    padded += raw;
    const std::string paddedLog = scratch.File("padded.log");
    WriteFile(paddedLog, padded.data(), padded.size());
    CheckTextView(paddedLog, padded, kLineBufferSize);
    CheckTextView(paddedLog, padded, kPrevLineBufferSize);
  }

  // The same bytes as a log in UTF-8 and in EUC-JP, in one stream and in
  // parts: the table that the plain loop gives on the log converted the
  // plain way, and as many marks, the first at the same place.
  for (LogEncoding encoding : {LogEncoding::kUtf8, LogEncoding::kEucJp}) {
    const char* name = encoding == LogEncoding::kUtf8 ? "UTF-8" : "EUC-JP";
    int64_t marks = 0;
    uint64_t firstMark = 0;
    const std::string converted = reference::ModelToCp932(encoding, raw, &marks, &firstMark);
    const std::string convertedLog = scratch.File("converted.log");
    WriteFile(convertedLog, converted.data(), converted.size());
    auto model = std::make_unique<CLogAnalyzer>();
    model->m_settings = settings;
    PlainReadingLoop(*model, convertedLog);
    for (int threads : {1, 2 + static_cast<int>((data[0] + size) % 7)}) {
      RecordingDisplay displayConverted;
      auto e = std::make_unique<CLogAnalyzer>(&displayConverted);
      e->m_settings = settings;
      e->SetLogEncoding(encoding);
      if (threads > 1) e->SetReadingThreads(threads, 1);
      const std::string outConverted = scratch.File("report-converted");
      result = e->Run(log.c_str(), outConverted.c_str(), nullptr);
      ExpectCompleted(displayConverted, result, kCheck);
      ExpectSameTable(*model, *e, name, "the plain loop on the converted log", kCheck);
      const ReplacementCount& got = e->LogReplacements();
      EXPECT(got.count == marks && (marks == 0 || got.first == firstMark),
             "%s in %d stream(s): %lld marks, the first at %llu; the model %lld at %llu", name,
             threads, static_cast<long long>(got.count), static_cast<unsigned long long>(got.first),
             static_cast<long long>(marks), static_cast<unsigned long long>(firstMark));
    }
  }

  if (!compare) return;
  // The same log again, compared with the first report: the same table,
  // and the first report read back.
  RecordingDisplay display2;
  auto second = std::make_unique<CLogAnalyzer>(&display2);
  second->m_settings = settings;
  result = second->Run(log.c_str(), out2.c_str(), out1.c_str());
  ExpectCompleted(display2, result, kCheck);
  ExpectSameTable(*first, *second, "the first run", "the comparing run", kCheck);
  CheckReadBack(*second, *first, settings, false);
  int highestWhole = 0;
  for (int i = 0; i < first->m_posterCount && i < 1023; ++i)
    if (ReadsBackWhole(first->m_posters[i].id)) highestWhole = i + 1;
  EXPECT(second->m_prevCount >= highestWhole, "previous count %d, rank %d reads back",
         second->m_prevCount, highestWhole);
  CheckSwitchedOff(settings, second->m_settings, settings);
  CheckReportShape(ReadFile(out2), second->m_posterCount, true);
}

void CheckPrevReader(const uint8_t* data, size_t size) {
  const char* kCheck = "previous report reader";
  if (size < 2) return;
  const ReportSettings settings = SettingsFromBytes(data[0], data[1]);
  Scratch& scratch = Scratch::Get();
  static const std::string log = [&] {
    std::string path = scratch.File("fixed.log");
    WriteFile(path, kFixedLog, sizeof kFixedLog - 1);
    return path;
  }();
  const std::string prev = scratch.File("prev");
  const std::string out = scratch.File("report");
  WriteFile(prev, data + 2, size - 2);

  RecordingDisplay display;
  auto engine = std::make_unique<CLogAnalyzer>(&display);
  engine->m_settings = settings;
  int result = engine->Run(log.c_str(), out.c_str(), prev.c_str());
  ExpectCompleted(display, result, kCheck);

  const CLogAnalyzer& e = *engine;
  EXPECT(e.m_prevCount >= 0 && e.m_prevCount <= 1023, "previous count %d", e.m_prevCount);
  for (int k = 0; k < kPosterSlots; ++k) {
    const PosterRecord& r = e.m_prevPosters[k];
    EXPECT(HasNul(r.id, sizeof r.id) && r.handle[0] == '\0', "slot %d", k);
    if (k >= e.m_prevCount) {
      EXPECT(IsEmptyRecord(r), "slot %d beyond the previous count %d is filled", k, e.m_prevCount);
      continue;
    }
    // A stored row has an ID: a run of non-white-space bytes.
    if (r.id[0] == '\0') {
      EXPECT(IsEmptyRecord(r), "slot %d has counts but no ID", k);
      continue;
    }
    for (const char* c = r.id; *c != '\0'; ++c)
      EXPECT(!IsSpaceByte(static_cast<unsigned char>(*c)), "slot %d ID has white space", k);
  }
  EXPECT(e.m_prevCount == 0 || e.m_prevPosters[e.m_prevCount - 1].id[0] != '\0',
         "the highest previous rank %d holds no row", e.m_prevCount);
  ReportSettings a = e.m_settings, b = settings;
  EXPECT((a.OutTimes2 == b.OutTimes2 || a.OutTimes2 == 0) &&
             (a.OutBytes2 == b.OutBytes2 || a.OutBytes2 == 0) &&
             (a.OutLines2 == b.OutLines2 || a.OutLines2 == 0),
         "change flags %d %d %d from %d %d %d", a.OutTimes2, a.OutBytes2, a.OutLines2, b.OutTimes2,
         b.OutBytes2, b.OutLines2);
  a.OutTimes2 = b.OutTimes2 = a.OutBytes2 = b.OutBytes2 = a.OutLines2 = b.OutLines2 = 0;
  EXPECT(std::memcmp(&a, &b, sizeof a) == 0, "other settings changed");
  CheckPosterTable(e);
  CheckReportShape(ReadFile(out), e.m_posterCount, true);

  // A report whose every character converts to UTF-8 and back to itself
  // (a report this program wrote, say) reads, written in UTF-8 as this
  // program writes its reports, as it reads in CP932. Others may not:
  // the reader's byte searches also match across characters, such as the
  // bytes of a column title made of the halves of two other characters.
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string utf8, back;
  if (reference::Iconv("CP932", "UTF-8", input, &utf8) &&
      reference::Iconv("UTF-8", "CP932", utf8, &back) && back == input) {
    std::string twin;
    Utf8ReportConverter toUtf8;
    toUtf8.ConvertAll(input.data(), input.size(), &twin);
    EXPECT(twin == utf8, "the report not converted as the library converts it");
    const std::string twinPath = scratch.File("prev-utf8");
    WriteFile(twinPath, twin.data(), twin.size());
    auto asCp932 = std::make_unique<CLogAnalyzer>();
    asCp932->m_settings = settings;
    const int cp932Result = ReadPrevious(*asCp932, prev, true, kCheck);
    auto asTwin = std::make_unique<CLogAnalyzer>();
    asTwin->m_settings = settings;
    const int twinResult = ReadPrevious(*asTwin, twinPath, false, kCheck);
    ExpectSameReading(cp932Result, *asCp932, twinResult, *asTwin, kCheck);
  }
}

void CheckRoundTrip(const uint8_t* data, size_t size) {
  const char* kCheck = "round trip";
  if (size < 2) return;
  const ReportSettings settings = SettingsFromBytes(data[0], data[1]);
  const int withPrev = (data[1] & 0x80) != 0 ? 1 : 0;
  ByteSource src(data + 2, size - 2);

  auto writer = std::make_unique<CLogAnalyzer>();
  writer->m_settings = settings;
  int n = PosterCount(src);
  Sums sums;
  for (int i = 0; i < n; ++i) {
    PosterRecord& p = writer->m_posters[i];
    MakeId(src, p.id);
    MakeHandle(src, p.handle);
    MakeCounts(src, p, &sums);
  }
  SetPosters(*writer, n, sums);
  BookMessages(*writer, src);
  n = writer->m_posterCount;
  // Every other table is ranked; counts from few values make many ties.
  if (src.Byte() & 1) {
    std::vector<PosterRecord> expected(writer->m_posters, writer->m_posters + n);
    ExchangeSort(expected.data(), n, settings.Sorttype);
    writer->SortPosters();
    for (int i = 0; i < n; ++i) {
      const PosterRecord& want = expected[static_cast<size_t>(i)];
      EXPECT(SameRecord(writer->m_posters[i], want),
             "Sorttype %d, rank %d: [%s] %d %d %d, the exchange sort [%s] %d %d %d",
             settings.Sorttype, i + 1, writer->m_posters[i].id, writer->m_posters[i].times,
             writer->m_posters[i].bytes, writer->m_posters[i].lines, want.id, want.times,
             want.bytes, want.lines);
    }
  }
  if (withPrev) {
    // A previous table as a reader may have left it: ranks up to 1023,
    // missing ranks, IDs of current posters and others, any counts.
    uint8_t c = src.Byte() & 3;
    int prevCount = c == 0 ? 0 : c == 1 ? src.Byte() % 16 : c == 2 ? src.U16() % 1024 : 1023;
    for (int k = 0; k < prevCount; ++k) {
      PosterRecord& q = writer->m_prevPosters[k];
      uint8_t kind = src.Byte() & 3;
      if (kind == 0) continue;
      if (kind == 1 || n == 0)
        MakeId(src, q.id);
      else
        std::memcpy(q.id, writer->m_posters[src.U16() % static_cast<uint32_t>(n)].id, sizeof q.id);
      q.times = src.AnyCount();
      q.bytes = src.AnyCount();
      q.lines = src.AnyCount();
    }
    writer->m_prevCount = prevCount;
    writer->m_prevTotalTimes = src.AnyCount();
    writer->m_prevTotalBytes = src.AnyCount();
    writer->m_prevTotalLines = src.AnyCount();
  }

  const std::string path = Scratch::Get().File("roundtrip");
  writer->SelectColumns();
  EXPECT(writer->m_outFile.Open(path.c_str()), "cannot create %s", path.c_str());
  WriteVersionLine(writer->m_outFile);
  writer->WriteReport(withPrev);
  EXPECT(writer->m_outFile.Close(), "writing %s failed", path.c_str());
  CheckReportShape(ReadFile(path), n, true);

  auto reader = std::make_unique<CLogAnalyzer>();
  ReportSettings before = DefaultReportSettings();
  before.OutTimes2 = before.OutBytes2 = before.OutLines2 = 1;
  reader->m_settings = before;
  int result = ReadPrevious(*reader, path, true, kCheck);
  EXPECT(result == (n > 0 ? 1 : 0), "ReadPrevReport returned %d for %d rows", result, n);
  CheckReadBack(*reader, *writer, settings, true);
  CheckSwitchedOff(before, reader->m_settings, settings);

  // The same report written in UTF-8 reads back as its CP932 twin.
  Utf8ReportConverter toUtf8;
  EXPECT(writer->m_outFile.Open(path.c_str()), "cannot create %s", path.c_str());
  WriteVersionLine(writer->m_outFile);
  writer->m_outFile.SetConverter(&toUtf8);
  writer->WriteReport(withPrev);
  EXPECT(writer->m_outFile.Close(), "writing %s failed", path.c_str());
  auto twin = std::make_unique<CLogAnalyzer>();
  twin->m_settings = before;
  const int twinResult = ReadPrevious(*twin, path, false, kCheck);
  ExpectSameReading(result, *reader, twinResult, *twin, kCheck);
}

void CheckExports(const uint8_t* data, size_t size) {
  const char* kCheck = "exports";
  if (size < 2) return;
  const int withPrev = (data[1] & 0x80) != 0 ? 1 : 0;
  ByteSource src(data + 2, size - 2);
  auto e = std::make_unique<CLogAnalyzer>();
  e->m_settings = SettingsFromBytes(data[0], data[1]);
  // A few posters whose IDs and handles are any bytes at all (a NUL ends
  // them early), in table order: the forms do not care about the order.
  const int n = src.Byte() % 40;
  Sums sums;
  for (int i = 0; i < n; ++i) {
    PosterRecord& p = e->m_posters[i];
    std::memset(&p, 0, sizeof p);
    const size_t idLength = 1 + src.Byte() % 8;
    for (size_t k = 0; k < idLength; ++k) p.id[k] = static_cast<char>(src.Byte());
    const size_t handleLength = src.Byte() % 17;
    for (size_t k = 0; k < handleLength; ++k) p.handle[k] = static_cast<char>(src.Byte());
    MakeCounts(src, p, &sums);
  }
  SetPosters(*e, n, sums);
  if (withPrev) {
    // Previous rows of some posters, with any counts: changes of both
    // signs, which the delimited forms must write as numbers.
    int prevCount = 0;
    for (int i = 0; i < n; ++i) {
      if ((src.Byte() & 3) == 0) continue;
      PosterRecord& q = e->m_prevPosters[prevCount++];
      std::memcpy(q.id, e->m_posters[i].id, sizeof q.id);
      q.times = src.AnyCount();
      q.bytes = src.AnyCount();
      q.lines = src.AnyCount();
    }
    e->m_prevCount = prevCount;
    e->m_prevTotalTimes = src.AnyCount();
    e->m_prevTotalBytes = src.AnyCount();
    e->m_prevTotalLines = src.AnyCount();
    e->IndexPrevPosters();
  }
  e->SelectColumns();
  std::string why;
  const bool held = export_checks::CheckExportsOf(
      *e, withPrev, [](const char* name) { return Scratch::Get().File(name); }, &why);
  EXPECT(held, "%s", why.c_str());
}

}  // namespace dovi_fuzz
