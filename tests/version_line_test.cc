// Every report reads back as a previous report, whatever the input path in
// its version line: a control byte would cut the line, and a "No." at the
// start of one of the reader's 199-byte pieces would pass for the column
// header line, so such bytes are written as "?". Other paths keep theirs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/engine_fixture.h"

namespace {

std::string SmallLog() {
  std::string log;
  for (int i = 0; i < 30; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ID%06d", i % 9);
    log += NumberedHeader(i, id, "h" + std::to_string(i % 9)) + Body(20 + i, 1 + i % 3);
  }
  return log;
}

int RunOnce(const std::string& in, const std::string& out, const std::string* prev = nullptr) {
  auto engine = MakeEngine();
  return engine->Run(in.c_str(), out.c_str(), prev != nullptr ? prev->c_str() : nullptr);
}

TEST(VersionLine, EveryReportReadsBackAsAPreviousReport) {
  TempDir d;
  const std::string log = SmallLog();
  const std::string plain = d.Write("plain.log", log);
  // The comparison that a report of this log, read back, gives.
  ASSERT_EQ(1, RunOnce(plain, d.File("plain-report")));
  const std::string plainReport = d.File("plain-report");
  ASSERT_EQ(1, RunOnce(plain, d.File("want"), &plainReport));
  const std::string want = d.Read("want");

  // Paths so long that "No." starts the reader's second or third piece of
  // the line, which begins with the 15 bytes "Dovi ver 1.30 (".
  const size_t prefix = d.path().size() + 1;
  const std::string second(199 - 15 - prefix, 'a');
  const std::string subdir(200, 'b');
  const std::string third(398 - 15 - prefix - subdir.size() - 1, 'a');
  ASSERT_EQ(0, mkdir(d.File(subdir).c_str(), 0755));

  struct Case {
    const char* name;
    std::string file;       // under the folder
    std::string shownFile;  // as the version line shows it
  } cases[] = {
      {"a line feed, then No.", "a\nNo.x.log", "a?No.x.log"},
      {"a carriage return", "a\rb.log", "a?b.log"},
      {"a 1A, which ends a text stream",
       "a\x1a"
       "b.log",
       "a?b.log"},
      {"a tab and a DEL", "a\tb\x7f.log", "a?b?.log"},
      {"No. at the start of the second piece", second + "No.log", second + "No?log"},
      {"No. at the start of the third piece", subdir + "/" + third + "No.log",
       subdir + "/" + third + "No?log"},
      {"No. elsewhere in a long path", second + "xNo.log", second + "xNo.log"},
      {"a plain path", "plain.log", "plain.log"},
      // The command line's paths are UTF-8, the report's lines CP932.
      {"a path in Japanese", "\xE6\x97\xA5\xE8\xA8\x98.log", Sjis("日記") + ".log"},
      {"a character CP932 lacks: the path as received", "\xE6\x97\xA5\xF0\x9F\x98\x80.log",
       "\xE6\x97\xA5\xF0\x9F\x98\x80.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = d.Write(c.file, log);
    std::string report = d.File("report");
    ASSERT_EQ(1, RunOnce(in, report));
    std::string text = d.Read("report");
    EXPECT_EQ("Dovi ver 1.30 (" + d.path() + "/" + c.shownFile + ")\r\n",
              text.substr(0, text.find('\n') + 1));
    ASSERT_EQ(1, RunOnce(plain, d.File("compared"), &report));
    EXPECT_TRUE(want == d.Read("compared")) << "the report did not read back";
  }
}

}  // namespace
