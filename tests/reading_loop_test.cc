// The reading loop of a run: how chunks of the log become body bytes and
// lines, what a header swallows, and how each failure ends a run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/reading/body_skipper.h"
#include "tests/engine_fixture.h"
#include "tests/support/reference_model.h"

namespace {

struct Booked {
  int posters;
  int times, bytes, lines;  // totals
};

// Runs the engine on `log` and returns what it booked.
Booked RunAndCount(const std::string& log, const ReportSettings& settings = NoColumns()) {
  TempDir dir;
  std::string in = dir.Write("forum.log", log);
  RecordingDisplay display;
  auto engine = MakeEngine(&display);
  engine->m_settings = settings;
  EXPECT_EQ(1, engine->Run(in.c_str(), dir.File("report.txt").c_str(), nullptr));
  return {engine->m_posterCount, engine->m_totalTimes, engine->m_totalBytes, engine->m_totalLines};
}

const std::string kId = "TNK00001";

TEST(ReadingLoop, BodyBytesAndLinesAsBooked) {
  struct Case {
    const char* name;
    std::string body;
    int bytes, lines;  // as booked, after taking off one of each
  };
  const Case cases[] = {
      {"five characters and an empty line", "abcde\n\n", 6, 1},
      {"no body", "", 0, 0},
      {"one empty line", "\n", 0, 0},
      {"79 characters", std::string(79, 'a') + "\n", 79, 0},
      {"80 characters: 80 bytes, then the lone LF", std::string(80, 'a') + "\n", 80, 1},
      {"200 characters: three chunks", std::string(200, 'a') + "\n", 200, 2},
      {"last line without LF", "abc\nxyz", 6, 1},
      {"lone CR is a byte", "a\rb\n\n", 4, 1},
      {"CR CR LF keeps the first CR", "ab\r\r\n\n", 4, 1},
      {"counted length ends at the first NUL", std::string("ab\0cd\n", 6) + "\n", 2, 1},
      {"chunk starting with NUL counts a line of 0 bytes", std::string("\0x\n\n", 4), 0, 1},
      {"Shift-JIS counts bytes", Sjis("こんにちは\n") + "\n", 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Booked b = RunAndCount(NumberedHeader(1, kId, "tanuki") + c.body);
    EXPECT_EQ(1, b.posters);
    EXPECT_EQ(1, b.times);
    EXPECT_EQ(c.bytes, b.bytes);
    EXPECT_EQ(c.lines, b.lines);
  }
}

TEST(ReadingLoop, CrLfCountsLikeLf) {
  std::string lf = "before the first header\n" + NumberedHeader(1, kId, "tanuki") + "line one\n" +
                   std::string(79, 'x') + "\n" + std::string(80, 'y') + "\n" +
                   HpHeader("KTN00002", "RE:kitsune/title") + "body\n\n";
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  Booked a = RunAndCount(lf);
  Booked b = RunAndCount(crlf);
  EXPECT_EQ(2, a.posters);
  EXPECT_EQ(a.posters, b.posters);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.lines, b.lines);
  // 9 + 80 + 81 bytes in 1 + 1 + 2 lines, less one of each; then 5 + 1 in 2.
  EXPECT_EQ(169 + 5, a.bytes);
  EXPECT_EQ(3 + 1, a.lines);
}

TEST(ReadingLoop, CrLfSplitAtTheChunkLimit) {
  // 79 characters and CR LF are one chunk of 80 bytes; 80 characters and
  // CR LF are two chunks, the second holding only the LF.
  Booked a = RunAndCount(NumberedHeader(1, kId, "t") + std::string(79, 'a') + "\r\n\r\n");
  EXPECT_EQ(80, a.bytes);
  EXPECT_EQ(1, a.lines);
  Booked b = RunAndCount(NumberedHeader(1, kId, "t") + std::string(80, 'a') + "\r\n\r\n");
  EXPECT_EQ(81, b.bytes);
  EXPECT_EQ(2, b.lines);
}

TEST(ReadingLoop, ByteOneAEndsTheInput) {
  std::string log = NumberedHeader(1, kId, "tanuki") + "abc\n\n" + "de\x1A" + "fg\n" +
                    NumberedHeader(2, "KTN00002", "kitsune") + "body\n";
  Booked b = RunAndCount(log);
  EXPECT_EQ(1, b.posters);
  EXPECT_EQ(4 + 1 + 2 - 1, b.bytes);
  EXPECT_EQ(2, b.lines);
}

TEST(ReadingLoop, TextBeforeTheFirstHeaderCountsNowhere) {
  Booked b = RunAndCount("preamble line\nanother\n" + NumberedHeader(1, kId, "t") + "ab\n");
  EXPECT_EQ(1, b.times);
  EXPECT_EQ(2, b.bytes);
  EXPECT_EQ(0, b.lines);
}

TEST(ReadingLoop, NumberedHeaderSwallowsTwoChunksWhateverTheyHold) {
  // Both swallowed chunks have a header layout; neither starts a message
  // nor counts.
  std::string log = NumberedHeader(1, kId, "tanuki", false) +
                    NumberedHeader(2, "KTN00002", "kitsune", false) +
                    HpHeader("KTN00003", "x/kon") + "abc\n\n";
  Booked b = RunAndCount(log);
  EXPECT_EQ(1, b.posters);
  EXPECT_EQ(4, b.bytes);
  EXPECT_EQ(1, b.lines);

  // The two chunks of a long line count as the two swallowed chunks.
  Booked c = RunAndCount(NumberedHeader(1, kId, "t", false) + std::string(100, 'q') + "\n" +
                         "counted\n\n");
  EXPECT_EQ(8, c.bytes);
  EXPECT_EQ(1, c.lines);

  // A header at the very end of the log still counts.
  Booked d = RunAndCount(NumberedHeader(1, kId, "t", false) + "only one\n");
  EXPECT_EQ(1, d.times);
  EXPECT_EQ(0, d.bytes);
}

TEST(ReadingLoop, ContinuationChunkWithHeaderLayoutStartsAMessage) {
  // The second chunk of a long body line happens to be an HP header.
  std::string continuation = HpHeader("KTN00002", "kitsune/title");
  std::string longLine = std::string(80, 'z') + continuation;
  Booked b = RunAndCount(NumberedHeader(1, kId, "tanuki") + longLine + "ab\n");
  EXPECT_EQ(2, b.posters);
  EXPECT_EQ(2, b.times);
  EXPECT_EQ(79 + 2, b.bytes);  // 80 bytes less one, then "ab\n" less one
}

TEST(ReadingLoop, EmptyLogAndLogWithoutHeaders) {
  for (const std::string& log : {std::string(), std::string("just text\nno header\n")}) {
    RunOutcome out = RunOnLog(log, NoColumns());
    EXPECT_EQ(1, out.result);
    ASSERT_EQ(1u, out.messages.size());
    EXPECT_EQ("解析が終了しました", out.messages[0].text);
    EXPECT_EQ(kMessageInformation, out.messages[0].type);
    std::vector<std::string> lines = ReportLines(out.report);
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(std::string(29, '-'), lines[2]);
    EXPECT_EQ(lines[2], lines[3]);
    EXPECT_EQ("  0          total           ", lines[4]);
  }
}

// The reading loop done the plain way (see the reference model).
std::unique_ptr<CLogAnalyzer> ReferenceRun(const std::string& path, const ReportSettings& s) {
  auto e = MakeEngine();
  e->m_settings = s;
  EXPECT_TRUE(reference::PlainReadingLoop(*e, path));
  return e;
}

// Each set of masks the scans can use (the widest set reads as kAvx512
// does); a set this processor lacks is skipped.
class ReadingLoopScan : public ::testing::TestWithParam<VectorSet> {
 protected:
  void SetUp() override {
    LimitVectorSet(GetParam());
    if (VectorSetInUse() != GetParam()) GTEST_SKIP() << "this processor lacks these masks";
  }
  void TearDown() override { LiftVectorSetLimit(); }
};

INSTANTIATE_TEST_SUITE_P(EveryScan, ReadingLoopScan,
                         ::testing::Values(VectorSet::kAvx512, VectorSet::kAvx2,
                                           VectorSet::kBaseline),
                         [](const ::testing::TestParamInfo<VectorSet>& param) {
                           return std::string(VectorSetName(param.param));
                         });

TEST_P(ReadingLoopScan, AgreesWithThePlainLoopOnRandomLogs) {
  std::mt19937 rng(1220);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* few[] = {"AAA00001", "BBB00002", "CCC00003", "DDD 0004", "12345678"};
  TempDir dir;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // One round in three has thousands of posters, more than the table
    // holds.
    const bool crowd = round % 3 == 2;
    auto id = [&]() -> std::string {
      if (!crowd) return few[pick(5)];
      char buf[16];
      snprintf(buf, sizeof buf, "P%07d", pick(3000));
      return buf;
    };
    std::string log;
    const size_t size = 20000 + static_cast<size_t>(pick(250000));
    while (log.size() < size) {
      std::string piece;
      switch (pick(crowd ? 4 : 13)) {
        case 0:
          piece = NumberedHeader(pick(99999), id(), "h" + std::to_string(pick(9)), pick(2));
          break;
        case 1: piece = HpHeader(id(), pick(2) ? "RE:t/x" : "a:b"); break;
        case 2: piece = std::string(static_cast<size_t>(pick(300)), 'w') + "\n"; break;
        case 3:
          piece =
              std::to_string(pick(1000)) + std::string(static_cast<size_t>(pick(90)), '7') + "\n";
          break;
        case 4:
          piece = std::string(static_cast<size_t>(80 * (1 + pick(2))), 'z') + HpHeader(id(), "k/v");
          break;
        case 5: piece = pick(3) ? "\r" : std::string(1, '\0'); break;
        case 6: piece = std::string(static_cast<size_t>(pick(200)), '\x82') + "\r\n"; break;
        case 7:
          // Rarely, a line longer than the stream's buffer whose chunks
          // may look like headers, with or without its LF; or CR-only
          // line ends.
          if (pick(30) == 0) {
            while (piece.size() < TextInputStream::kWholeFileBuffer + 4000) {
              piece += pick(4) ? std::string(static_cast<size_t>(80), 'q')
                               : NumberedHeader(pick(99999), id(), "in", false).substr(0, 80);
            }
            if (pick(2)) piece += "\n";
          } else {
            for (int i = pick(300); i > 0; --i)
              piece += std::string(static_cast<size_t>(pick(120)), 'c') + "\r";
          }
          break;
        default:
          piece = std::string(static_cast<size_t>(pick(70)), 'b') + (pick(2) ? "\r\n" : "\n");
          break;
      }
      log += piece;
    }
    if (round % 7 == 6)
      log.insert(static_cast<size_t>(pick(static_cast<int>(log.size()))), 1, '\x1A');
    std::string path = dir.Write("forum.log", log);
    ReportSettings s = NoColumns();
    s.HP_T_H = pick(2);
    auto fast = MakeEngine();
    fast->m_settings = s;
    ASSERT_EQ(1, fast->Run(path.c_str(), dir.File("report.txt").c_str(), nullptr));
    ExpectSameTable(*ReferenceRun(path, s), *fast);
  }
}

// Counts that reach the 32-bit limit stay there, in a poster's record and
// in the totals, as in the plain loop, which saturates at every addition:
// both engines start with a poster and totals just under the limit.
TEST_P(ReadingLoopScan, CountsStopAtTheLimitAsInThePlainLoop) {
  auto nearTheLimit = [](CLogAnalyzer& e) {
    e.m_settings = NoColumns();
    e.m_posterCount = 1;
    PosterRecord& p = e.m_posters[0];
    std::memset(&p, 0, sizeof p);
    std::memcpy(p.id, kId.data(), 8);
    p.times = INT32_MAX - 1;
    p.bytes = INT32_MAX - 150;
    p.lines = INT32_MAX - 4;
    e.m_totalTimes = INT32_MAX - 2;
    e.m_totalBytes = INT32_MAX - 300;
    e.m_totalLines = INT32_MAX - 6;
  };
  std::string log;
  for (int i = 0; i < 3; ++i) {
    log += NumberedHeader(i + 1, kId, "tanuki") + std::string(99, 'b') + "\n" + "two\n";
    log += HpHeader("KTN00002", "kitsune/title", i + 1) + "x\n";
  }
  TempDir dir;
  const std::string path = dir.Write("forum.log", log);
  auto reference = MakeEngine();
  nearTheLimit(*reference);
  ASSERT_TRUE(reference::PlainReadingLoop(*reference, path));
  auto fast = MakeEngine();
  nearTheLimit(*fast);
  ASSERT_EQ(1, fast->Run(path.c_str(), dir.File("report.txt").c_str(), nullptr));
  EXPECT_EQ(INT32_MAX, fast->m_totalTimes);
  EXPECT_EQ(INT32_MAX, fast->m_totalBytes);
  EXPECT_EQ(INT32_MAX, fast->m_totalLines);
  ExpectSameTable(*reference, *fast);
}

// Long lines, which the skipper counts in whole runs of full chunks: every
// length around the chunk and block sizes, with chunks that start with a
// digit or are headers, chunks that have some of the layouts' fixed bytes
// but are no headers, headers far into the run (past a group of 64
// chunks), a numbered header's two chunks taken from the run, a CR LF cut
// at the chunk limit, a NUL or a 1A inside, and lines longer than the
// stream's buffer; each log against the plain loop.
TEST_P(ReadingLoopScan, LongLinesAgreeWithThePlainLoop) {
  const size_t lengths[] = {63,   64,   65,   80,   81,    127,    128,    145,   159,  160,
                            161,  239,  240,  241,  319,   320,    321,    399,   400,  401,
                            480,  560,  640,  655,  720,   800,    960,    1000,  4095, 4096,
                            4097, 6399, 6400, 6401, 70000, 140001, 300001, 600000};
  const std::string hp = HpHeader("KTN00002", "kitsune/title");
  // A numbered header without its LF, filled out to a whole chunk.
  std::string numbered = NumberedHeader(7, "KTN00003", "mujina", false);
  numbered.pop_back();
  numbered.resize(80, 'p');
  enum Fill {
    kPlain,
    kDigitChunks,
    kNearHeaders,
    kHeaderChunk,
    kLateHeaders,
    kAfterNumbered,
    kCrAtLimit,
    kNul,
    kEnd1A,
    kLast
  };
  TempDir dir;
  int round = 0;
  for (int fill = kPlain; fill < kLast; ++fill) {
    for (size_t length : lengths) {
      for (const char* end : {"\n", "\r\n", ""}) {
        // Where the blocks fall in the line moves from one log to the next;
        // a CR LF cut at the limit is tried at every place in a block.
        const bool everyLead = fill == kCrAtLimit && *end == '\n' && length % 400 == 0;
        for (int leads = everyLead ? 64 : 1; leads > 0; --leads) {
          const size_t lead = static_cast<size_t>(everyLead ? leads - 1 : round++ * 23 % 64);
          SCOPED_TRACE("fill " + std::to_string(fill) + ", length " + std::to_string(length) +
                       ", end " + std::to_string(std::strlen(end)) + ", lead " +
                       std::to_string(lead));
          std::string line(length, '\x82');
          for (size_t i = 1; i < length; i += 2) line[i] = static_cast<char>(0x9F + i % 20);
          switch (fill) {
            case kDigitChunks:
              // Every chunk starts with a digit and is no header.
              for (size_t at = 0; at < length; at += 80)
                line[at] = static_cast<char>('0' + at % 10);
              break;
            case kNearHeaders:
              // Every chunk starts with digits and has a layout's slash or
              // "[" at 5, but lacks the other fixed bytes: no header.
              for (size_t at = 0; at + 6 <= length; at += 80)
                line.replace(at, 6, at % 160 == 0 ? "123x5/" : "12 x [");
              break;
            case kHeaderChunk:
              // The fourth chunk of the line is an HP header.
              if (length > 320 + hp.size()) line.replace(240, hp.size() - 1, hp, 0, hp.size() - 1);
              break;
            case kLateHeaders:
              // A numbered header as chunk 70, which takes the two after
              // it, and an HP header as chunk 140.
              if (length > 71 * 80) line.replace(70 * 80, 80, numbered);
              if (length > 140 * 80 + hp.size()) {
                line.replace(140 * 80, hp.size() - 1, hp, 0, hp.size() - 1);
              }
              break;
            case kCrAtLimit:
              // Every chunk ends in a CR: with an LF after the last, the CR
              // LF is cut at the limit.
              for (size_t at = 79; at < length; at += 80) line[at] = '\r';
              break;
            case kNul: line[length / 3] = '\0'; break;
            case kEnd1A: line[length - length / 5 - 1] = '\x1A'; break;
            default: break;
          }
          std::string log = HpHeader("KTN00001", "tanuki/t") + std::string(lead, 'f') + "\n";
          if (fill == kAfterNumbered) log += NumberedHeader(7, "KTN00003", "mujina", false);
          log += line + end + "after\n" + hp + "x\n" + std::string(length % 97, 'y') + "\n";
          const std::string path = dir.Write("forum.log", log);
          ReportSettings s = NoColumns();
          auto fast = MakeEngine();
          fast->m_settings = s;
          ASSERT_EQ(1, fast->Run(path.c_str(), dir.File("report.txt").c_str(), nullptr));
          ExpectSameTable(*ReferenceRun(path, s), *fast);
        }
      }
    }
  }
}

// The failures of a run: which message, which result, what happens to the
// output file.
class RunFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = dir_.Write("forum.log", NumberedHeader(1, kId, "tanuki") + "body\n\n");
    prev_ = dir_.Write("previous.txt", "not a report\n");
  }
  int Run(const std::string& in, const std::string& out, const char* prev) {
    display_.messages.clear();
    auto engine = MakeEngine(&display_);
    engine->m_settings = DefaultReportSettings();
    return engine->Run(in.c_str(), out.c_str(), prev);
  }
  void ExpectStop(const char* text) {
    ASSERT_EQ(1u, display_.messages.size());
    EXPECT_EQ(text, display_.messages[0].text);
    EXPECT_EQ(kMessageStop, display_.messages[0].type);
  }
  TempDir dir_;
  RecordingDisplay display_;
  std::string log_, prev_;
};

TEST_F(RunFailures, InputCannotBeOpened) {
  const std::string kept = dir_.Write("report.txt", "old contents");
  for (const std::string& in : {dir_.File("missing.log"), dir_.path(), std::string()}) {
    SCOPED_TRACE(in);
    EXPECT_EQ(0, Run(in, kept, nullptr));
    ExpectStop("入力ファイルがオープンできませんでした");
    EXPECT_EQ("old contents", dir_.Read("report.txt"));
  }
}

TEST_F(RunFailures, ReadErrorOnTheLogStopsBeforeTheOutput) {
  // Reading /proc/self/mem at offset 0 fails with an I/O error.
  const std::string kept = dir_.Write("report.txt", "old contents");
  EXPECT_EQ(0, Run("/proc/self/mem", kept, nullptr));
  ExpectStop("入力ファイルが読み込めませんでした");
  EXPECT_EQ("old contents", dir_.Read("report.txt"));
}

TEST_F(RunFailures, PreviousReportCannotBeOpened) {
  const std::string kept = dir_.Write("report.txt", "old contents");
  for (const std::string& prev : {dir_.File("missing.txt"), dir_.path(), std::string()}) {
    SCOPED_TRACE(prev);
    EXPECT_EQ(0, Run(log_, kept, prev.c_str()));
    ExpectStop("比較用ファイルがオープンできませんでした");
    EXPECT_EQ("old contents", dir_.Read("report.txt"));
  }
}

TEST_F(RunFailures, ReadErrorOnThePreviousReport) {
  const std::string kept = dir_.Write("report.txt", "old contents");
  EXPECT_EQ(0, Run(log_, kept, "/proc/self/mem"));
  ExpectStop("比較用ファイルが読み込めませんでした");
  EXPECT_EQ("old contents", dir_.Read("report.txt"));
}

TEST_F(RunFailures, OutputCannotBeOpened) {
  for (const std::string& out : {dir_.path(), dir_.File("no/such/dir/report.txt")}) {
    SCOPED_TRACE(out);
    EXPECT_EQ(0, Run(log_, out, prev_.c_str()));
    ExpectStop("出力ファイルがオープンできませんでした");
  }
}

TEST_F(RunFailures, OutputIsTheLogItself) {
  const std::string original = dir_.Read("forum.log");
  EXPECT_EQ(0, symlink(log_.c_str(), dir_.File("link.log").c_str()));
  for (const std::string& out : {log_, dir_.File("link.log"), dir_.path() + "/./forum.log"}) {
    SCOPED_TRACE(out);
    EXPECT_EQ(0, Run(log_, out, nullptr));
    ExpectStop("入力ファイルと出力ファイルが同じです");
    EXPECT_EQ(original, dir_.Read("forum.log"));
  }
}

TEST_F(RunFailures, WriteErrorIsReported) {
  EXPECT_EQ(0, Run(log_, "/dev/full", nullptr));
  ExpectStop("出力ファイルに書き込めませんでした");
}

TEST_F(RunFailures, UnusablePreviousReportIsIgnoredSilently) {
  EXPECT_EQ(1, Run(log_, dir_.File("report.txt"), prev_.c_str()));
  ASSERT_EQ(1u, display_.messages.size());
  EXPECT_EQ("解析が終了しました", display_.messages[0].text);
  EXPECT_EQ(kMessageInformation, display_.messages[0].type);
  std::vector<std::string> lines = ReportLines(dir_.Read("report.txt"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(0u, lines[1].find("No. ID "));  // no comparison columns
}

}  // namespace
