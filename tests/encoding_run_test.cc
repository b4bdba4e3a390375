// Whole runs over logs and reports in other encodings: the same forum
// gives the same report whichever encoding its log was saved in, read in
// one stream or in parts; what cannot be converted is marked and counted;
// auto tells the encodings apart; UTF-8 reports read back as their CP932
// twins do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/inputs/log_decoder.h"
#include "tests/engine_fixture.h"
#include "tests/support/reference_model.h"

namespace {

const std::string kMark = "\x81\xAC";

struct RunResult {
  int result = -1;
  std::string report;
  std::vector<std::string> lines;  // without the version line
  std::unique_ptr<CLogAnalyzer> engine;
};

struct How {
  LogEncoding log = LogEncoding::kCp932;
  ReportEncoding report = ReportEncoding::kCp932;
  int threads = 1;
  ReportSettings settings = DefaultReportSettings();
};

RunResult RunLog(const TempDir& dir, const std::string& log, const How& how,
                 const std::string* prevPath = nullptr, const std::string& name = "forum.log") {
  RunResult r;
  const std::string in = dir.Write(name, log);
  r.engine = MakeEngine();
  r.engine->m_settings = how.settings;
  r.engine->SetLogEncoding(how.log);
  r.engine->SetReportEncoding(how.report);
  if (how.threads > 1) r.engine->SetReadingThreads(how.threads, 1);
  const std::string out = dir.File("report-" + name);
  r.result =
      r.engine->Run(in.c_str(), out.c_str(), prevPath != nullptr ? prevPath->c_str() : nullptr);
  r.report = ReadFileBytes(out);
  r.lines = ReportLines(r.report);
  if (!r.lines.empty()) r.lines.erase(r.lines.begin());
  return r;
}

// Logs that try every place where a conversion could show: both header
// layouts, handles cut at 16 bytes in the middle of a character, an ID
// that ends in half a character, full-width colons and slashes,
// half-width katakana, lines around 80 bytes with a character across the
// chunk boundary, CR LF line ends and a closing 1A.
std::vector<std::pair<std::string, std::string>> NastyLogs() {
  std::vector<std::pair<std::string, std::string>> logs;
  std::string a;
  a += Sjis("前置きの行\n");
  a += NumberedHeader(1, "ABC00001", Sjis("Aあいうえおかきく"));  // cut inside く
  a += Sjis("本文です。\n") + std::string(79, 'x') + Sjis("あ\n");
  a += std::string(78, 'y') + Sjis("いう\n") + std::string(80, 'z') + "\n";
  a += HpHeader("DEF00002", Sjis("RE:はなこ：質問です"));
  a += Sjis("ｶﾀｶﾅの本文 ﾃｽﾄ\n");
  a += HpHeader("GHI00003", Sjis("タイトル／たぬきのしっぽのさきっちょ"));  // cut after the slash
  a += Sjis("返信\n\n");
  a += NumberedHeader(2, Sjis("ＡＢＣＤ"), Sjis("ﾀﾇｷ"));
  a += Sjis("全角のＩＤ\n");
  // A character across the ID's last byte and the byte after it, which
  // the header test does not look at.
  a += "00003/00010 ABCDEFG" + Sjis("漢") + " half             96/12/24 21:05\n" + Sjis("件名\n") +
       "\n";
  a += Sjis("ＩＤの終わりが半分の文字\n");
  a += HpHeader("ABC00001", Sjis("#12 ｷﾂﾈ/ﾀｲﾄﾙ"));
  a += std::string(200, 'w') + Sjis("漢字") + "\n";
  logs.push_back({"both layouts and cut characters", a});

  // The same text with CR LF line ends and a closing 1A.
  std::string b;
  for (char c : a) {
    if (c == '\n') b += '\r';
    b += c;
  }
  logs.push_back({"CR LF and 1A", b + "\x1A"});

  std::string sample = ReadFileBytes(std::string(DOVI_SOURCE_DIR) + "/samples/forum.log");
  EXPECT_FALSE(sample.empty());
  logs.push_back({"the sample log", sample});
  return logs;
}

TEST(EncodedLogs, GiveTheReportOfTheirCp932Original) {
  TempDir dir;
  for (const auto& [name, cp932] : NastyLogs()) {
    SCOPED_TRACE(name);
    const RunResult original = RunLog(dir, cp932, How{});
    ASSERT_EQ(1, original.result);
    ASSERT_GT(original.engine->m_posterCount, 1);
    const std::string utf8 = ToUtf8(cp932);
    const std::string euc = ToEucJp(cp932);
    struct Variant {
      const char* name;
      std::string log;
      LogEncoding encoding;
    };
    const Variant variants[] = {
        {"UTF-8", utf8, LogEncoding::kUtf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, LogEncoding::kUtf8},
        {"UTF-8 by auto", utf8, LogEncoding::kAuto},
        {"UTF-8 with a byte-order mark by auto", "\xEF\xBB\xBF" + utf8, LogEncoding::kAuto},
        {"EUC-JP", euc, LogEncoding::kEucJp},
    };
    for (const Variant& v : variants) {
      for (int threads : {1, 3}) {
        SCOPED_TRACE(std::string(v.name) + (threads > 1 ? ", in parts" : ""));
        How how;
        how.log = v.encoding;
        how.threads = threads;
        // Bytes after the 1A are never read: invalid ones there count nothing.
        const std::string log = v.log + (v.log.back() == '\x1A' ? "\xFF\xE3\x81" : "");
        const RunResult r = RunLog(dir, log, how);
        ASSERT_EQ(1, r.result);
        EXPECT_EQ(original.lines, r.lines);
        ExpectSameTable(*original.engine, *r.engine);
        EXPECT_EQ(0, r.engine->LogReplacements().count);
        EXPECT_EQ(v.encoding == LogEncoding::kEucJp ? LogEncoding::kEucJp : LogEncoding::kUtf8,
                  r.engine->LogReadAs());
      }
    }
  }
}

TEST(EncodedLogs, MarkAndCountWhatCp932CannotHold) {
  // Written in UTF-8; the CP932 log it stands for has a mark in each
  // place that cannot be converted.
  const std::string emoji = "\xF0\x9F\x98\x80";
  struct Case {
    const char* name;
    std::string piece;    // in the UTF-8 log
    std::string asCp932;  // what stands there in CP932
    bool inHandle;        // else in the body
    int marks;
    size_t firstInPiece;  // where the first mark's bytes begin
  };
  const Case cases[] = {
      {"an emoji in a handle", "\xE3\x81\x9F" + emoji + "\xE3\x81\x8D",
       Sjis("た") + kMark + Sjis("き"), true, 1, 3},
      {"an emoji in a body", "ok " + emoji + " ok", "ok " + kMark + " ok", false, 1, 3},
      {"an invalid sequence",
       "a\xC3\x28"
       "b",
       "a" + kMark + "(b", false, 1, 1},
      {"a cut sequence at a chunk boundary",
       std::string(78, 'c') + "\xE3\x81"
                              "de",
       std::string(78, 'c') + kMark + "de", false, 1, 78},
      {"a cut sequence across a chunk boundary",
       std::string(79, 'c') + "\xE3\x81"
                              "de",
       std::string(79, 'c') + kMark + "de", false, 1, 79},
      {"two emoji in a handle, one cut at 16 bytes", "abcdefghijklm" + emoji + emoji,
       "abcdefghijklm" + kMark + kMark, true, 2, 13},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log around the piece, written in CP932 and converted; the
    // handle field is padded to 16 bytes of CP932.
    std::string t1 = NumberedHeader(1, "XYZ00009", "first") + Sjis("本文\n");
    std::string t2;
    if (c.inHandle) {
      t1 += "00002/00009 ABC00001  ";
      t2 = std::string(c.asCp932.size() < 16 ? 16 - c.asCp932.size() : 0, ' ') +
           " 96/12/24 21:05\n" + Sjis("件名\n") + "\nbody\n";
    } else {
      t1 += NumberedHeader(2, "ABC00001", "tanuki");
      t2 = "\n";
    }
    const std::string cp932 = t1 + c.asCp932 + t2;
    const std::string utf8 = ToUtf8(t1) + c.piece + ToUtf8(t2);
    How how;
    how.log = LogEncoding::kUtf8;
    const RunResult r = RunLog(dir, utf8, how);
    const RunResult original = RunLog(dir, cp932, How{});
    ASSERT_EQ(1, r.result);
    EXPECT_EQ(original.lines, r.lines);
    ExpectSameTable(*original.engine, *r.engine);
    EXPECT_EQ(c.marks, r.engine->LogReplacements().count);
    // The first mark's place is a raw byte offset in the log.
    EXPECT_EQ(ToUtf8(t1).size() + c.firstInPiece, r.engine->LogReplacements().first);
  }

  // A sequence cut by the end of the log.
  How how;
  how.log = LogEncoding::kUtf8;
  const std::string utf8 = ToUtf8(NumberedHeader(1, "ABC00001", "tanuki")) + "last line \xE6\xBC";
  const RunResult r = RunLog(dir, utf8, how);
  const RunResult original =
      RunLog(dir, NumberedHeader(1, "ABC00001", "tanuki") + "last line " + kMark, How{});
  EXPECT_EQ(original.lines, r.lines);
  EXPECT_EQ(1, r.engine->LogReplacements().count);
  EXPECT_EQ(utf8.size() - 2, r.engine->LogReplacements().first);
}

TEST(EncodedLogs, AutoTellsTheEncodingsApart) {
  TempDir dir;
  const std::string cp932 = NumberedHeader(1, "ABC00001", Sjis("たぬき")) + Sjis("日本語の本文\n") +
                            HpHeader("DEF00002", Sjis("題名／きつね")) + "x\n";
  const std::string ascii = NumberedHeader(1, "ABC00001", "tanuki") + "plain body\n" +
                            HpHeader("DEF00002", "title/kitsune") + "x\n";
  struct Case {
    const char* name;
    std::string log;
    LogEncoding readAs;
    std::string same;  // the CP932 log it reads as
  };
  const Case cases[] = {
      {"a CP932 log", cp932, LogEncoding::kCp932, cp932},
      {"a UTF-8 log", ToUtf8(cp932), LogEncoding::kUtf8, cp932},
      {"a UTF-8 log with a byte-order mark", "\xEF\xBB\xBF" + ToUtf8(cp932), LogEncoding::kUtf8,
       cp932},
      {"an ASCII log", ascii, LogEncoding::kCp932, ascii},
      {"an EUC-JP log", ToEucJp(cp932), LogEncoding::kEucJp, cp932},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    How how;
    how.log = LogEncoding::kAuto;
    const RunResult r = RunLog(dir, c.log, how);
    ASSERT_EQ(1, r.result);
    EXPECT_EQ(c.readAs, r.engine->LogReadAs());
    EXPECT_EQ(RunLog(dir, c.same, How{}).lines, r.lines);
    EXPECT_EQ(LogEncoding::kCp932, r.engine->LogLooksLike(0));
    // Read as CP932, as asked, the log says what it looks like.
    const RunResult asked = RunLog(dir, c.log, How{});
    EXPECT_EQ(LogEncoding::kCp932, asked.engine->LogReadAs(0));
    EXPECT_EQ(c.readAs, asked.engine->LogLooksLike(0));
  }
  // What is past the first MiB does not change the choice: an invalid
  // byte there is marked.
  const std::string big = ToUtf8(cp932) + std::string(kDetectBytes, 'a') + "\n\x82\xA0\n";
  How how;
  how.log = LogEncoding::kAuto;
  const RunResult r = RunLog(dir, big, how);
  EXPECT_EQ(LogEncoding::kUtf8, r.engine->LogReadAs());
  EXPECT_EQ(2, r.engine->LogReplacements().count);
}

// A log that comes through a pipe is read once; auto keeps its start to
// look at it.
TEST(EncodedLogs, AutoReadsAPipe) {
  TempDir dir;
  const std::string cp932 = ReadFileBytes(std::string(DOVI_SOURCE_DIR) + "/samples/forum.log");
  const RunResult original = RunLog(dir, cp932, How{});
  for (LogEncoding saved : {LogEncoding::kUtf8, LogEncoding::kCp932, LogEncoding::kEucJp}) {
    const std::string log = saved == LogEncoding::kUtf8    ? ToUtf8(cp932)
                            : saved == LogEncoding::kEucJp ? ToEucJp(cp932)
                                                           : cp932;
    // Read by auto, and as CP932 as asked, which looks at the start the
    // same way and reads the bytes as they are.
    for (LogEncoding asked : {LogEncoding::kAuto, LogEncoding::kCp932}) {
      SCOPED_TRACE(std::string(LogEncodingName(saved)) + " read as " + LogEncodingName(asked));
      const std::string fifo =
          dir.File(std::string("pipe-") + LogEncodingName(saved) + LogEncodingName(asked));
      ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
      std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // In small writes, so that the reading meets the pipe's end often.
        for (size_t at = 0; at < log.size(); at += 1000) {
          ssize_t n = write(fd, log.data() + at, std::min<size_t>(1000, log.size() - at));
          ASSERT_GT(n, 0);
        }
        close(fd);
      });
      auto engine = MakeEngine();
      engine->SetLogEncoding(asked);
      const std::string out = dir.File("pipe-report");
      EXPECT_EQ(1, engine->Run(fifo.c_str(), out.c_str(), nullptr));
      writer.join();
      std::vector<std::string> lines = ReportLines(ReadFileBytes(out));
      ASSERT_FALSE(lines.empty());
      lines.erase(lines.begin());
      if (asked == LogEncoding::kAuto) {
        EXPECT_EQ(saved, engine->LogReadAs());
        EXPECT_EQ(original.lines, lines);
      } else {
        EXPECT_EQ(LogEncoding::kCp932, engine->LogReadAs());
        EXPECT_EQ(saved, engine->LogLooksLike(0));
        EXPECT_EQ(RunLog(dir, log, How{}).lines, lines);
      }
    }
  }
}

TEST(Utf8Reports, AreTheCp932ReportConverted) {
  TempDir dir;
  for (const auto& [name, cp932] : NastyLogs()) {
    SCOPED_TRACE(name);
    for (int withAll = 0; withAll <= 1; ++withAll) {
      How how;
      if (withAll) {
        for (const ReportSettingKey& k : kReportSettingKeys)
          if (std::string(k.name).rfind("Out", 0) == 0) how.settings.*k.field = 1;
      }
      const RunResult original = RunLog(dir, cp932, how);
      how.report = ReportEncoding::kUtf8;
      const RunResult r = RunLog(dir, cp932, how);
      ASSERT_EQ(1, r.result);
      // Every line ends in CR LF (ReportLines checks), and each is its
      // CP932 twin converted: the library's conversion where the twin is
      // CP932 text, one "?" for each byte that is no character.
      ASSERT_EQ(original.lines.size(), r.lines.size());
      for (size_t i = 0; i < r.lines.size(); ++i) {
        std::string expected;
        if (reference::Iconv("CP932", "UTF-8", original.lines[i], &expected)) {
          EXPECT_EQ(expected, r.lines[i]) << "line " << i + 2;
        }
        std::string back;
        ASSERT_TRUE(
            ConvertToCp932(LogEncoding::kUtf8, r.lines[i].data(), r.lines[i].size(), &back));
        EXPECT_EQ(original.lines[i].size(), back.size()) << "line " << i + 2;
      }
      // The version line keeps the path as it came.
      EXPECT_EQ(0u, r.report.find("Dovi ver 1.30 (" + dir.File("forum.log") + ")\r\n"));
    }
  }
}

TEST(Utf8Reports, CompareAsTheirCp932Twins) {
  TempDir dir;
  const std::string sample = ReadFileBytes(std::string(DOVI_SOURCE_DIR) + "/samples/forum.log");
  // The first part of the log as the earlier run saw it.
  const std::string earlier = sample.substr(0, sample.size() / 2);
  std::vector<ReportSettings> selections = {DefaultReportSettings(), NoColumns()};
  ReportSettings all = DefaultReportSettings();
  for (const ReportSettingKey& k : kReportSettingKeys)
    if (std::string(k.name).rfind("Out", 0) == 0) all.*k.field = 1;
  selections.push_back(all);
  for (size_t s = 0; s < selections.size(); ++s) {
    SCOPED_TRACE("selection " + std::to_string(s));
    How cp;
    cp.settings = selections[s];
    How u8 = cp;
    u8.report = ReportEncoding::kUtf8;
    RunLog(dir, earlier, cp, nullptr, "earlier.log");
    const std::string cpReport = dir.Write("prev-cp932", dir.Read("report-earlier.log"));
    RunLog(dir, earlier, u8, nullptr, "earlier.log");
    const std::string u8Report = dir.Write("prev-utf8", dir.Read("report-earlier.log"));
    ASSERT_NE(ReadFileBytes(cpReport), ReadFileBytes(u8Report));
    for (const How& now : {cp, u8}) {
      const RunResult withCp = RunLog(dir, sample, now, &cpReport);
      const RunResult withU8 = RunLog(dir, sample, now, &u8Report);
      ASSERT_EQ(1, withU8.result);
      EXPECT_EQ(withCp.report, withU8.report);
      EXPECT_EQ(withCp.engine->m_prevCount, withU8.engine->m_prevCount);
      EXPECT_GT(withU8.engine->m_prevCount, 0);
    }
  }
}

// A log of many posters in UTF-8 read in parts: parts whose tallies run
// out of room are read again from where they stopped, which in a
// converted part is a place in the converted text.
TEST(ReadingInParts, ConvertedLogsGiveTheOneStreamReport) {
  std::mt19937 rng(20261213);
  TempDir dir;
  const std::vector<std::string> words = {Sjis("たぬき"),       Sjis("漢字"), Sjis("ｶﾀｶﾅ"),
                                          Sjis("全角：コロン"), "ascii",      Sjis("〜")};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Many posters, so that parts run out of room for them.
    const int idPool = round == 0 ? 60 : 60000;
    const size_t size = round == 0 ? 600000 : 3000000;
    std::string cp932;
    while (cp932.size() < size) {
      char id[16];
      snprintf(id, sizeof id, "ID%06u",
               static_cast<unsigned>(rng() % static_cast<unsigned>(idPool)));
      std::string handle = words[rng() % words.size()] + words[rng() % words.size()];
      cp932 += rng() % 2 ? NumberedHeader(static_cast<int>(rng() % 99999), id, handle)
                         : HpHeader(id, Sjis("題名") + "/" + handle);
      for (int l = static_cast<int>(rng() % (round == 0 ? 4 : 2)); l > 0; --l) {
        std::string line;
        while (line.size() < rng() % 160) line += words[rng() % words.size()];
        cp932 += line + (rng() % 2 ? "\r\n" : "\n");
      }
    }
    const RunResult one = RunLog(dir, cp932, How{});
    for (LogEncoding e : {LogEncoding::kUtf8, LogEncoding::kEucJp}) {
      SCOPED_TRACE(e == LogEncoding::kUtf8 ? "UTF-8" : "EUC-JP");
      How how;
      how.log = e;
      how.threads = 8;
      const RunResult parts =
          RunLog(dir, e == LogEncoding::kUtf8 ? ToUtf8(cp932) : ToEucJp(cp932), how);
      ASSERT_EQ(1, parts.result);
      EXPECT_EQ(one.lines, parts.lines);
      ExpectSameTable(*one.engine, *parts.engine);
      EXPECT_EQ(0, parts.engine->LogReplacements().count);
    }
    // Marks are counted once whichever way the log is read.
    const std::string marked = ToUtf8(cp932) + "\xF0\x9F\x98\x80\n" + ToUtf8(cp932) + "\x80\n";
    How oneStream;
    oneStream.log = LogEncoding::kUtf8;
    How inParts = oneStream;
    inParts.threads = 8;
    const RunResult a = RunLog(dir, marked, oneStream);
    const RunResult b = RunLog(dir, marked, inParts);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(2, a.engine->LogReplacements().count);
    EXPECT_EQ(2, b.engine->LogReplacements().count);
    EXPECT_EQ(a.engine->LogReplacements().first, b.engine->LogReplacements().first);
  }
}

}  // namespace
