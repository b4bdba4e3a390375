/*
 * Builds logs in the two header layouts, runs the engine over them in throwaway folders, and
 * checks what comes out. Log text is put together as CP932 bytes: literals go through Sjis, the
 * header and body helpers join them into a log, and ToUtf8 or ToEucJp then turns the whole into
 * another encoding. RunOnLog takes such a log through a complete run and hands back result, report
 * and messages, while ExpectSameTable compares the posters two engines hold. Helpers that meet a
 * bad fixture or a malformed report mark the running test as failed and still return a value.
 */
#include "tests/engine_fixture.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/text_lines.h"

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string templ =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dovi-test-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, NUL-terminated copy; path_ is
  // taken from the buffer afterwards, not from the template.
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = buffer.data();
}

// The error_code form of remove_all reports a failure instead of throwing, which a destructor must
// not do; a folder left behind is printed but fails no test.
TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  if (error) fprintf(stderr, "could not remove %s: %s\n", path_.c_str(), error.message().c_str());
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string p = File(name);
  // Binary mode keeps CR LF and 1A bytes as given, and an existing file of that name is replaced.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::string TempDir::Read(const std::string& name) const { return ReadFileBytes(File(name)); }

bool TempDir::Exists(const std::string& name) const {
  struct stat st;
  return stat(File(name).c_str(), &st) == 0;
}

// A file that cannot be opened reads as an empty string, so check Exists where absence matters.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

namespace {

// The fixture `text` from one encoding to another, whole.
std::string Convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no conversion from " << from << " to " << to;
    return std::string();
  }
  // Three bytes out for each byte in covers the worst case here: a half-width katakana is one byte
  // in CP932 and three in UTF-8. The unused tail is cut off below by outLeft.
  std::string out(text.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = &out[0];
  size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1))
    ADD_FAILURE() << "no " << to << " for " << text;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string Sjis(const std::string& utf8) { return Convert("CP932", "UTF-8", utf8); }
std::string ToUtf8(const std::string& cp932) { return Convert("UTF-8", "CP932", cp932); }
std::string ToEucJp(const std::string& cp932) { return Convert("EUC-JP", "CP932", cp932); }

// Number 1 gives "00001/00008 "; the remainders keep both numbers to five digits, so 99999 is
// followed by 00006. A handle is padded to 16 bytes, not characters, and a longer one is written
// uncut so that tests can see where the engine cuts it.
std::string NumberedHeader(int number, const std::string& id, const std::string& handle,
                           bool andTwo) {
  char numbers[16];
  snprintf(numbers, sizeof numbers, "%05d/%05d ", number % 100000, (number + 7) % 100000);
  std::string h = handle;
  if (h.size() < 16) h.append(16 - h.size(), ' ');
  std::string line = std::string(numbers) + id + "  " + h + " 96/12/24 21:05\n";
  if (andTwo) line += Sjis("件名：テスト\n") + "\n";
  return line;
}

std::string HpHeader(const std::string& id, const std::string& text, int number) {
  char n[8];
  snprintf(n, sizeof n, "%03d", number % 1000);
  return std::string(n) + "  [96/12/24 21:05]  " + id + "      " + text + "\n";
}

ReportSettings NoColumns() {
  ReportSettings s = DefaultReportSettings();
  s.OutLast1 = s.OutLast2 = s.OutTimes1 = s.OutTimes2 = 0;
  s.OutBytes1 = s.OutBytes2 = s.OutBytes3 = 0;
  s.OutLines1 = s.OutLines2 = s.OutLines3 = s.OutPer = 0;
  return s;
}

std::unique_ptr<CLogAnalyzer> MakeEngine(MessageDisplay* display) {
  return std::make_unique<CLogAnalyzer>(display);
}

// The folder vanishes on return, so the outcome holds copies and no paths. The display is declared
// before the engine that points to it and is therefore destroyed after it.
RunOutcome RunOnLog(const std::string& log, const ReportSettings& settings,
                    const std::string* prevReport) {
  TempDir dir;
  std::string in = dir.Write("forum.log", log);
  std::string prev;
  if (prevReport != nullptr) prev = dir.Write("previous.txt", *prevReport);
  RecordingDisplay display;
  auto engine = MakeEngine(&display);
  engine->m_settings = settings;
  RunOutcome outcome;
  outcome.result = engine->Run(in.c_str(), dir.File("report.txt").c_str(),
                               prevReport != nullptr ? prev.c_str() : nullptr);
  // A run that created no report leaves this field empty.
  if (dir.Exists("report.txt")) outcome.report = dir.Read("report.txt");
  outcome.messages = display.messages;
  return outcome;
}

std::vector<std::string> ReportLines(const std::string& report) {
  std::string fault;
  std::vector<std::string> lines = SplitCrLfLines(report, &fault);
  if (!fault.empty()) ADD_FAILURE() << "report: " << fault;
  return lines;
}

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::string Body(int bytes, int lines) {
  // Body counts carry one byte and one line more than are booked.
  int rawBytes = bytes + 1;
  int rawLines = lines + 1;
  std::string body;
  for (int i = 0; i < rawLines; ++i) {
    int left = rawLines - i;
    // Each line takes an equal share of what remains, and the last takes the rest, so the total is
    // exact. Body(10, 2) spreads 11 bytes over 3 lines as 3, 4 and 4, line feeds included.
    int n = rawBytes / left;
    rawBytes -= n;
    if (n < 1) ADD_FAILURE() << "Body needs at least one byte a line";
    if (n > 79) ADD_FAILURE() << "Body lines must stay under 80 bytes";
    body += std::string(static_cast<size_t>(n - 1), 'w') + "\n";
  }
  return body;
}

void ExpectSameTable(const CLogAnalyzer& expected, const CLogAnalyzer& actual) {
  // ASSERT leaves this function when the counts differ, so the loop never compares slots that only
  // one table fills. Posters must also stand in the same order.
  ASSERT_EQ(expected.m_posterCount, actual.m_posterCount);
  EXPECT_EQ(expected.m_totalTimes, actual.m_totalTimes);
  EXPECT_EQ(expected.m_totalBytes, actual.m_totalBytes);
  EXPECT_EQ(expected.m_totalLines, actual.m_totalLines);
  for (int i = 0; i < expected.m_posterCount; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    const PosterRecord& a = expected.m_posters[i];
    const PosterRecord& b = actual.m_posters[i];
    EXPECT_STREQ(a.id, b.id);
    EXPECT_STREQ(a.handle, b.handle);
    EXPECT_EQ(a.times, b.times);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.lines, b.lines);
  }
}

std::string LogText(const std::vector<LogMessage>& messages) {
  std::string log;
  int number = 1;
  for (const LogMessage& m : messages) {
    log +=
        m.hp ? HpHeader(m.id, m.handle + ":title", number) : NumberedHeader(number, m.id, m.handle);
    log += m.body;
    ++number;
  }
  return log;
}

// The order of the draws is part of the fixture: adding or moving one changes every log made from
// a given seed. The list of ids must not be empty, as its size is a divisor.
std::vector<LogMessage> RandomMessages(std::mt19937& rng, int count,
                                       const std::vector<std::string>& ids) {
  static const char* const kBodies[] = {"",   "x\n",          "ab\ncd\n\n", "hello world\n\n",
                                        "\n", "1234567\n89\n"};
  std::vector<LogMessage> messages;
  for (int i = 0; i < count; ++i) {
    LogMessage m;
    m.id = ids[rng() % ids.size()];
    m.handle = "h" + std::to_string(rng() % 5);
    m.body = kBodies[rng() % 6];
    m.hp = rng() % 3 == 0;
    messages.push_back(m);
  }
  return messages;
}

// The first line carries the log's path, which differs between temporary folders, so reports are
// compared from the second line on. Text with no line feed gives an empty string.
std::string WithoutVersionLine(const std::string& report) {
  const size_t lf = report.find('\n');
  return lf == std::string::npos ? std::string() : report.substr(lf + 1);
}
