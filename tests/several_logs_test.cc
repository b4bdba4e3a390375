// Several logs in one run: read in order as one log, each its own text
// stream; standard input; compressed logs, whole or damaged; each log in
// its own encoding.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/inputs/log_sources.h"
#include "tests/compression_fixture.h"
#include "tests/engine_fixture.h"
#include "tests/support/chopped_source.h"
#include "tests/support/reference_model.h"

namespace {

// The two ways a log can stop a run. A log that cannot be opened, such as a missing file or a
// directory, gives kOpenFailed; one that opens but whose compressed bytes turn out wrong or short
// gives kReadFailed. The tests below tell the two apart.
const char kReadFailed[] = "入力ファイルが読み込めませんでした";
const char kOpenFailed[] = "入力ファイルがオープンできませんでした";

// What one run leaves behind. The engine is kept with it so that its poster table and counters can
// be compared after the run, which also makes an Outcome movable but not copyable. The -1 is
// neither the 1 of a finished run nor the 0 of a stopped one, so a run that did not happen fails
// either check.
struct Outcome {
  int result = -1;
  std::string report;  // empty when none was written
  std::vector<RecordedMessage> messages;
  std::unique_ptr<CLogAnalyzer> engine;
};

// Runs the engine on the logs, with `threads` reading threads and parts of
// any size; no report is read when none was written.
Outcome RunLogs(const TempDir& dir, const std::vector<std::string>& logs, int threads,
                const std::string& out = "report.txt") {
  // Static because the engine is handed its address and outlives this call inside the Outcome. It
  // is shared by all calls of this function, so the messages are cleared before each run and
  // copied out after it.
  static RecordingDisplay display;
  display.messages.clear();
  Outcome o;
  o.engine = MakeEngine(&display);
  o.engine->m_settings = DefaultReportSettings();
  o.engine->SetReadingThreads(threads, 1);
  std::vector<const char*> paths;
  // These pointers lead into the strings of `logs`, which must stay unchanged until the run is
  // over.
  for (const std::string& p : logs) paths.push_back(p.c_str());
  o.result = o.engine->RunLogs(paths.data(), static_cast<int>(paths.size()), dir.File(out).c_str(),
                               nullptr);
  // Existence is all that is checked: where `out` names a file that was there before the run, such
  // as one of the logs, a stopped run still yields that file's bytes as the report.
  if (dir.Exists(out)) o.report = dir.Read(out);
  o.messages = display.messages;
  return o;
}

// How RunLogs reads: threads (parts of any size when more than one), the
// logs' encoding, and the tables' capacity (0: the default).
struct Reading {
  int threads = 1;
  LogEncoding encoding = LogEncoding::kCp932;
  int32_t maxPosters = 0;
};

// The same run as above, with the encoding and the table's capacity to choose as well and the
// report always in report.txt. A plain int does not convert to a Reading, so the third argument
// alone picks the overload.
Outcome RunLogs(const TempDir& dir, const std::vector<std::string>& logs, const Reading& how) {
  static RecordingDisplay display;
  display.messages.clear();
  Outcome o;
  o.engine = MakeEngine(&display);
  o.engine->m_settings = DefaultReportSettings();
  o.engine->SetReadingThreads(how.threads, 1);
  o.engine->SetLogEncoding(how.encoding);
  // The capacity is set before the run, and a value the engine refuses fails the test here instead
  // of quietly leaving the default in place.
  if (how.maxPosters > 0) {
    EXPECT_TRUE(o.engine->SetMaxPosters(how.maxPosters));
  }
  std::vector<const char*> paths;
  for (const std::string& p : logs) paths.push_back(p.c_str());
  o.result = o.engine->RunLogs(paths.data(), static_cast<int>(paths.size()),
                               dir.File("report.txt").c_str(), nullptr);
  if (dir.Exists("report.txt")) o.report = dir.Read("report.txt");
  o.messages = display.messages;
  return o;
}

// Runs `run` with standard input reading the file `path`.
template <class Run>
void WithStandardInput(const std::string& path, const Run& run) {
  // A second descriptor for the real standard input: the dup2 below closes descriptor 0, and
  // without this copy there would be nothing to put back after the run.
  const int keep = dup(STDIN_FILENO);
  const int fd = open(path.c_str(), O_RDONLY);
  // A failed ASSERT returns from this helper alone, before `run` is called, and the caller goes
  // on. That is why the helper returns void, as ASSERT needs, and why callers must notice that
  // nothing ran.
  ASSERT_GE(fd, 0);
  ASSERT_EQ(STDIN_FILENO, dup2(fd, STDIN_FILENO));
  // Descriptor 0 now refers to the open file by itself, so the first descriptor is no longer
  // needed.
  close(fd);
  run();
  dup2(keep, STDIN_FILENO);
  close(keep);
}

// RunLogs, with the log at `standardInput` (none where negative) read as
// "-" from standard input.
Outcome RunLogsWithInput(const TempDir& dir, std::vector<std::string> paths, const Reading& how,
                         int standardInput) {
  // The list is taken by value, so putting "-" in it leaves the caller's paths as they were.
  if (standardInput < 0) return RunLogs(dir, paths, how);
  // The real path is copied out before its place is overwritten, since it is what standard input
  // will be opened on.
  const std::string saved = paths[static_cast<size_t>(standardInput)];
  paths[static_cast<size_t>(standardInput)] = "-";
  // If standard input cannot be set up, this stays at result -1, and the caller's check for 1
  // fails.
  Outcome got;
  WithStandardInput(saved, [&] { got = RunLogs(dir, paths, how); });
  return got;
}

// The report of one log, in one stream.
Outcome RunOne(const TempDir& dir, const std::string& log) {
  // The reference side of most comparisons goes through Run, the entry for a single log, on one
  // thread. Its files have names of their own, so it can share a directory with RunLogs and its
  // report.txt.
  const std::string path = dir.Write("one.log", log);
  Outcome o;
  o.engine = MakeEngine();
  o.engine->m_settings = DefaultReportSettings();
  o.engine->SetReadingThreads(1, 0);
  o.result = o.engine->Run(path.c_str(), dir.File("one.txt").c_str(), nullptr);
  o.report = dir.Read("one.txt");
  return o;
}

// A run that the log stopped with `message` as its stop box, leaving no
// report.
void ExpectStopWithoutReport(const Outcome& o, const char* message, const TempDir& dir) {
  EXPECT_EQ(0, o.result);
  ASSERT_EQ(1u, o.messages.size());
  EXPECT_EQ(message, o.messages[0].text);
  EXPECT_EQ(kMessageStop, o.messages[0].type);
  EXPECT_FALSE(dir.Exists("report.txt"));
}

// Compares the poster tables and then the report text. The version line names the logs, which
// differ between the two runs, so it is left out.
void ExpectSameReport(const Outcome& want, const Outcome& got) {
  // Both runs must have finished: two runs that failed alike would otherwise pass as equal.
  ASSERT_EQ(1, want.result);
  ASSERT_EQ(1, got.result);
  ExpectSameTable(*want.engine, *got.engine);
  EXPECT_EQ(WithoutVersionLine(want.report), WithoutVersionLine(got.report));
}

// Each case is run twice over: `together` through Run gives the wanted report, and the separate
// logs through RunLogs must match it on one thread and on three.
TEST(SeveralLogs, ReadAsTheOneLogTheirTextStreamsMakeTogether) {
  const std::string a = NumberedHeader(1, "AAA00001", "a") + "one\ntwo\n\n";
  const std::string b = HpHeader("BBB00002", "b:title") + "three\n";
  const std::string c = NumberedHeader(3, "CCC00003", "c") + "four\n";
  const std::string long100(100, 'w');
  struct Case {
    const char* name;
    std::vector<std::string> logs;
    // The one log that must give the same report: what each log's text
    // stream holds, where it ends nothing running on into the next.
    std::string together;
  };
  // Where a log lacks its final line feed, the last byte gives way to one: "tail" counts as
  // "tai\n", four bytes either way, and 100 w's as 99 and a line feed. A header cut off after
  // "subject" gets an empty second line, so it takes nothing from the next log, whose "not taken"
  // comes before any header and is dropped.
  const Case cases[] = {
      {"logs that end in line feeds", {a, b, c}, a + b + c},
      {"a log without a final line feed: its last line keeps its bytes",
       {a + "tail", b},
       a + "tai\n" + b},
      {"a long last line without a line feed",
       {a + long100, c},
       a + long100.substr(0, 99) + "\n" + c},
      {"a 1A ends its own log only", {a + "x\n\x1A" + b + "lost\n", c}, a + "x\n" + c},
      {"a 1A first: the log is empty", {"\x1A" + a, b}, b},
      {"empty logs", {"", a, "", "", b, ""}, a + b},
      {"a message that would run on into the next log ends with its log",
       {a + "more\n", "lead\nlead\n" + b + "x\n"},
       a + "more\n" + b + "x\n"},
      {"a log without any header counts nowhere", {a, "only\nbody\nlines\n", c}, a + c},
      {"a numbered header whose two lines its log cuts off",
       {a + NumberedHeader(9, "DDD00004", "d", false) + "subject\n", "not taken\n" + c},
       a + NumberedHeader(9, "DDD00004", "d", false) + "subject\n\n" + c},
      {"CR LF line ends in one log, LF in the other",
       {"\r\n" + a + "x\r\n", b + "y\n"},
       "\n" + a + "x\n" + b + "y\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    std::vector<std::string> paths;
    for (size_t i = 0; i < k.logs.size(); ++i)
      paths.push_back(dir.Write("log" + std::to_string(i), k.logs[i]));
    Outcome want = RunOne(dir, k.together);
    // One thread reads a single stream; three read in parts, whose boundaries need not fall where
    // the logs' own do.
    for (int threads : {1, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      ExpectSameReport(want, RunLogs(dir, paths, threads));
    }
  }
}

TEST(SeveralLogs, ARandomLogCutAtMessagesGivesItsOwnReport) {
  // A log cut into logs at message starts, some of them empty and some
  // ending in a 1A and junk, reads as the log, in one stream and in parts
  // that run across the logs.
  std::mt19937 rng(30);
  std::vector<std::string> ids;
  for (int i = 0; i < 1500; ++i) ids.push_back("ID" + std::to_string(100000 + i));
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<LogMessage> messages = RandomMessages(rng, 5000, ids);
    std::string whole;
    // Starts with one empty log, so that logs.back() is valid before the first cut.
    std::vector<std::string> logs(1);
    for (const LogMessage& m : messages) {
      // About one message in 300 starts a new log, which makes some 17 cuts in 5000 messages.
      if (rng() % 300 == 0) {
        // The junk goes to the log being closed and not to `whole`. If the 1A did not end that
        // log, JUNK0000 would turn up as an extra poster and the tables would differ.
        if (rng() % 2) logs.back() += "\x1A" + NumberedHeader(7, "JUNK0000", "junk") + "junk\n";
        logs.emplace_back();
        // Now and then a second new log is started at once, which leaves the one before it empty.
        if (rng() % 3 == 0) logs.emplace_back();
      }
      // The same text goes to the current log and to `whole`, so the two differ in nothing but the
      // cuts and the junk.
      const std::string text = LogText({m});
      logs.back() += text;
      whole += text;
    }
    TempDir dir;
    std::vector<std::string> paths;
    for (size_t i = 0; i < logs.size(); ++i)
      paths.push_back(dir.Write("day" + std::to_string(i) + ".log", logs[i]));
    Outcome want = RunOne(dir, whole);
    ExpectSameReport(want, RunLogs(dir, paths, 1));
    // The thread count changes with the round: 2 in round 0, up to 8 in round 6, and 2 again in
    // round 7.
    ExpectSameReport(want, RunLogs(dir, paths, 2 + round % 7));
  }
}

// The names stand in the order given, joined by a comma and a space, and an empty log is named
// like the others.
TEST(SeveralLogs, TheVersionLineNamesEveryLog) {
  TempDir dir;
  const std::string a = dir.Write("a.log", NumberedHeader(1, "AAA00001", "a") + "x\n");
  const std::string b = dir.Write("b.log", "");
  Outcome two = RunLogs(dir, {a, b}, 1);
  ASSERT_EQ(1, two.result);
  EXPECT_EQ("Dovi ver 1.30 (" + a + ", " + b + ")", ReportLines(two.report)[0]);
  // One log: the line as it always was.
  Outcome one = RunLogs(dir, {a}, 1);
  EXPECT_EQ("Dovi ver 1.30 (" + a + ")", ReportLines(one.report)[0]);
}

// The report is aimed at the second log, so a check against the first log alone would not pass.
// The run must stop with one message and leave the bytes of b.log as they were.
TEST(SeveralLogs, TheReportIsNeverWrittenOverAnyOfTheLogs) {
  TempDir dir;
  const std::string a = dir.Write("a.log", NumberedHeader(1, "AAA00001", "a") + "x\n");
  const std::string b = dir.Write("b.log", NumberedHeader(2, "BBB00002", "b") + "y\n");
  const std::string before = dir.Read("b.log");
  Outcome o = RunLogs(dir, {a, b}, 1, "b.log");
  EXPECT_EQ(0, o.result);
  ASSERT_EQ(1u, o.messages.size());
  EXPECT_EQ("入力ファイルと出力ファイルが同じです", o.messages[0].text);
  EXPECT_EQ(before, dir.Read("b.log"));
}

TEST(SeveralLogs, ALogThatCannotBeOpenedStopsTheRunBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string a = dir.Write("a.log", NumberedHeader(1, "AAA00001", "a") + "x\n");
  for (const std::string& missing :
       {dir.File("missing.log"), dir.File("missing.log.gz"), dir.path()}) {
    ExpectStopWithoutReport(RunLogs(dir, {a, missing}, 1), kOpenFailed, dir);
  }
}

TEST(CompressedLogs, ReadAsThePlainLog) {
  std::mt19937 rng(9);
  std::vector<std::string> ids = {"AAA00001", "BBB00002", "CCC00003", "DDD00004"};
  const std::string log = LogText(RandomMessages(rng, 20000, ids)) + "last line, no LF";
  const std::string second = LogText(RandomMessages(rng, 300, ids));
  TempDir dir;
  Outcome want = RunOne(dir, log);
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
  };
  const Case cases[] = {
      {"gzip", "forum.log.gz", Gzip(log)},
      {"xz", "forum.log.xz", Xz(log)},
      // The suffix in any letter case.
      {"gzip in capitals", "DAY01.LOG.GZ", Gzip(log)},
      {"xz in mixed case", "day01.Log.Xz", Xz(log)},
      // Members one after another, as cat a.gz b.gz makes them.
      {"gzip of two members", "two.gz", Gzip(log.substr(0, 1000)) + Gzip(log.substr(1000))},
      {"xz of two streams", "two.xz", Xz(log.substr(0, 777)) + Xz(log.substr(777))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.file, c.bytes);
    for (int threads : {1, 4}) ExpectSameReport(want, RunLogs(dir, {path}, threads));
  }
  // Among plain logs, in the order given, also between plain logs read in
  // parts, one of which a 1A ends inside a part.
  const std::string third = LogText(RandomMessages(rng, 8000, ids)) + "\x1A" + log;
  const std::string gz = dir.Write("a.gz", Gzip(second));
  const std::string xz = dir.Write("a.xz", Xz(second));
  const std::string plainSecond = dir.Write("a.log", second);
  const std::string b = dir.Write("b.log", log);
  const std::string c = dir.Write("c.log", third);
  const std::vector<std::string> orders[] = {{gz, b}, {b, gz, c}, {c, xz, b, gz}, {b, c, xz}};
  for (const std::vector<std::string>& order : orders) {
    std::vector<std::string> plain = order;
    for (std::string& p : plain) {
      if (p == gz || p == xz) p = plainSecond;
    }
    SCOPED_TRACE(std::to_string(order.size()) + " logs, the first " + order[0]);
    ExpectSameReport(RunLogs(dir, plain, 4), RunLogs(dir, order, 4));
  }
}

TEST(CompressedLogs, ADamagedOrCutOffLogStopsTheRunAndWritesNothing) {
  std::mt19937 rng(10);
  const std::string log = LogText(RandomMessages(rng, 3000, {"AAA00001", "BBB00002"}));
  std::string corrupt = Gzip(log);
  corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
  std::string badCheck = Gzip(log);
  badCheck[badCheck.size() - 6] = static_cast<char>(badCheck[badCheck.size() - 6] ^ 1);
  std::string xzCorrupt = Xz(log);
  xzCorrupt[xzCorrupt.size() / 2] = static_cast<char>(xzCorrupt[xzCorrupt.size() / 2] ^ 0x55);
  const std::string gz = Gzip(log);
  const std::string xz = Xz(log);
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
  };
  const Case cases[] = {
      {"damaged gzip data", "forum.log.gz", corrupt},
      {"a wrong check sum", "forum.log.gz", badCheck},
      {"gzip cut off", "forum.log.gz", gz.substr(0, gz.size() - 10)},
      {"gzip cut off in its header", "forum.log.gz", gz.substr(0, 5)},
      {"gzip without its last byte", "forum.log.gz", gz.substr(0, gz.size() - 1)},
      {"an empty .gz file", "forum.log.gz", ""},
      {"plain text named .gz", "forum.log.gz", log},
      {"junk after the last member", "forum.log.gz", gz + "junk"},
      {"damaged xz data", "forum.log.xz", xzCorrupt},
      {"xz cut off", "forum.log.xz", xz.substr(0, xz.size() - 10)},
      {"an empty .xz file", "forum.log.xz", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string good = dir.Write("good.log", log);
    const std::string path = dir.Write(c.file, c.bytes);
    // Alone, and after a good log that was read in full.
    for (const std::vector<std::string>& logs :
         {std::vector<std::string>{path}, std::vector<std::string>{good, path}}) {
      ExpectStopWithoutReport(RunLogs(dir, logs, 2), kReadFailed, dir);
    }
  }
}

// A 1A ends the text, not the compressed data: what comes after it counts
// nothing, and yet damage there stops the run as damage before it does.
TEST(CompressedLogs, AreReadToTheirEndAfterA1A) {
  std::mt19937 rng(12);
  const std::vector<std::string> ids = {"AAA00001", "BBB00002"};
  const std::string text = LogText(RandomMessages(rng, 400, ids));
  // Enough after the 1A that the reading of the text stops long before
  // the compressed data's end.
  const std::string after = LogText(RandomMessages(rng, 6000, {"ZZZ00009"}));
  const std::string log = text + "\x1A" + after;
  const std::string gz = Gzip(log);
  const std::string xz = Xz(log);
  std::string badCheck = gz;
  badCheck[badCheck.size() - 6] = static_cast<char>(badCheck[badCheck.size() - 6] ^ 1);
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    bool read;
  };
  const Case cases[] = {
      {"gzip whole", "a.log.gz", gz, true},
      {"xz whole", "a.log.xz", xz, true},
      {"gzip cut off", "a.log.gz", gz.substr(0, gz.size() - 10), false},
      {"gzip with a wrong check sum", "a.log.gz", badCheck, false},
      {"gzip with junk after its member", "a.log.gz", gz + "junk", false},
      {"xz cut off", "a.log.xz", xz.substr(0, xz.size() - 10), false},
  };
  TempDir plain;
  const Outcome want = RunOne(plain, text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write(c.file, c.bytes);
    for (int threads : {1, 3}) {
      const Outcome o = RunLogs(dir, {path}, threads);
      if (c.read) {
        ExpectSameReport(want, o);
        continue;
      }
      ExpectStopWithoutReport(o, kReadFailed, dir);
    }
  }
}

// An xz stream's declared dictionary sets what its decoder takes: one
// that xz -9 writes (64 MiB) is read, a larger one stops the run with the
// reason, whatever little data it holds.
TEST(CompressedLogs, AnXzStreamThatNeedsTooMuchMemoryStopsTheRun) {
  std::mt19937 rng(13);
  const std::string text = LogText(RandomMessages(rng, 300, {"AAA00001", "BBB00002"}));
  const std::string xz = Xz(text);
  struct Case {
    const char* name;
    uint32_t dictionary;
    bool read;
  };
  const Case cases[] = {
      {"64 MiB, as xz -9 writes", 64u << 20, true},
      {"96 MiB", 96u << 20, false},
      {"3 GiB", 3u << 30, false},
  };
  TempDir dir;
  const Outcome want = RunOne(dir, text);
  const std::string first = dir.Write("first.log", NumberedHeader(1, "ZZZ00009", "z") + "x\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = XzDeclaringDictionary(xz, c.dictionary);
    ASSERT_FALSE(bytes.empty());
    ASSERT_NE(xz, bytes);
    const std::string path = dir.Write("big.log.xz", bytes);
    const Outcome alone = RunLogs(dir, {path}, 1);
    const Outcome second = RunLogs(dir, {first, path}, 2);
    if (c.read) {
      ExpectSameReport(want, alone);
      EXPECT_FALSE(alone.engine->Failure().Named());
      continue;
    }
    for (const Outcome* o : {&alone, &second}) {
      EXPECT_EQ(0, o->result);
      ASSERT_EQ(1u, o->messages.size());
      EXPECT_EQ(kReadFailed, o->messages[0].text);
      // The failure names the log that needs the memory, and why.
      const RunFailure& failure = o->engine->Failure();
      EXPECT_EQ(path, failure.path);
      EXPECT_EQ(0, failure.error);
      EXPECT_STREQ(XzSource::kTooMuchMemory, failure.reason);
    }
  }
  // Damage is no want of memory: the reason says the data is damaged.
  const std::string path = dir.Write("cut.log.xz", xz.substr(0, xz.size() - 10));
  const Outcome cut = RunLogs(dir, {path}, 1);
  EXPECT_EQ(0, cut.result);
  ASSERT_NE(nullptr, cut.engine->Failure().reason);
  EXPECT_STRNE(XzSource::kTooMuchMemory, cut.engine->Failure().reason);
}

TEST(CompressedLogs, ADecompressorReadsFromAnyByteSource) {
  // The decompressor sits on a source, as a decoder may sit on it, which
  // gives a few bytes at a time, so that every boundary is met.
  const std::string text = "12345 abc\n" + std::string(70000, 'z') + "\nend";
  for (int kind = 0; kind < 2; ++kind) {
    ChoppedSource raw(kind == 0 ? Gzip(text) : Xz(text), [](size_t) { return size_t{7}; });
    GzipSource gzip(&raw);
    XzSource xz(&raw);
    ByteSource& source = kind == 0 ? static_cast<ByteSource&>(gzip) : xz;
    std::string got;
    char buffer[1000];
    long n;
    while ((n = source.Read(buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(text, got);
  }
}

TEST(StandardInput, IsReadAsALogNamedDash) {
  std::mt19937 rng(11);
  const std::string log = LogText(RandomMessages(rng, 5000, {"AAA00001", "BBB00002", "C0000003"}));
  TempDir dir;
  Outcome want = RunOne(dir, log);
  const std::string first = dir.Write("first.log", NumberedHeader(1, "ZZZ00009", "z") + "x\n");
  // The reference for the second round: the same two logs, with the second read from a file by
  // name.
  Outcome plain = RunLogs(dir, {first, dir.Write("whole.log", log)}, 4);
  // Standard input from a file, between other logs and alone.
  const std::string saved = dir.Write("stdin.log", log);
  const int keep = dup(STDIN_FILENO);
  // The file is opened anew in each round, because the run before has read standard input to its
  // end.
  for (int round = 0; round < 2; ++round) {
    const int fd = open(saved.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(STDIN_FILENO, dup2(fd, STDIN_FILENO));
    close(fd);
    if (round == 0) {
      Outcome o = RunLogs(dir, {"-"}, 4);
      ExpectSameReport(want, o);
      // Standard input has no path, so the version line names it by the dash it was given as.
      EXPECT_EQ("Dovi ver 1.30 (-)", ReportLines(o.report)[0]);
    } else {
      ExpectSameReport(plain, RunLogs(dir, {first, "-"}, 4));
    }
  }
  dup2(keep, STDIN_FILENO);
  close(keep);
}

// The UTF-8 byte-order mark, three bytes long. These bytes count in the offsets checked further
// down.
const std::string kBom = "\xEF\xBB\xBF";

// A day's log in CP932 with Japanese handles and text: both layouts,
// handles cut at 16 bytes inside a character, full-width colons and
// slashes, half-width katakana, lines around 80 bytes; `ids` posters.
std::string JapaneseLog(std::mt19937& rng, size_t size, int ids) {
  const std::vector<std::string> words = {Sjis("たぬき"), Sjis("漢字"),         Sjis("ｶﾀｶﾅ"),
                                          "ascii",        Sjis("全角：コロン"), Sjis("〜")};
  std::string log;
  while (log.size() < size) {
    char id[16];
    snprintf(id, sizeof id, "ID%06u", static_cast<unsigned>(rng() % static_cast<unsigned>(ids)));
    const std::string handle =
        words[rng() % words.size()] + words[rng() % words.size()] + words[rng() % words.size()];
    log += rng() % 2 ? NumberedHeader(static_cast<int>(rng() % 99999), id, handle)
                     : HpHeader(id, Sjis("題名") + (rng() % 2 ? "/" : Sjis("／")) + handle);
    for (int l = static_cast<int>(rng() % 3); l > 0; --l) {
      std::string line;
      const size_t length = rng() % 2 ? 78 + rng() % 4 : rng() % 160;
      while (line.size() < length) line += words[rng() % words.size()];
      log += line + (rng() % 4 == 0 ? "\r\n" : "\n");
    }
  }
  return log;
}

// The logs of several days in CP932: a large one, one that a 1A ends
// (junk after it), an empty one, one of ASCII only, and one that ends
// without a line feed inside a character's line.
std::vector<std::string> Cp932Days(std::mt19937& rng) {
  // The cases below pick days by their place here: 0 is the large one and 4 the one without a
  // final line feed. Changing the order changes what those cases cover.
  return {JapaneseLog(rng, 300000, 40),
          JapaneseLog(rng, 20000, 40) + Sjis("終わり\n") + "\x1A" +
              NumberedHeader(5, "JUNK0000", "junk") + "junk\n",
          "",
          NumberedHeader(1, "ID000001", "plain") + "ascii only\n" +
              HpHeader("ID000002", "title/handle") + "x\n",
          JapaneseLog(rng, 5000, 40) + Sjis("最後の行")};
}

TEST(EncodedLogs, SeveralGiveTheReportOfTheirCp932Originals) {
  std::mt19937 rng(1513);
  const std::vector<std::string> days = Cp932Days(rng);
  const size_t n = days.size();
  TempDir dir;
  std::vector<std::string> originals;
  for (size_t i = 0; i < n; ++i)
    originals.push_back(dir.Write("cp932-" + std::to_string(i) + ".log", days[i]));
  // Invalid bytes after a 1A are never read.
  auto afterEnd = [](const std::string& day, std::string text) {
    return day.find('\x1A') != std::string::npos ? text + "\xFF\xE3\x81" : text;
  };
  enum Form { kCp932, kUtf8, kUtf8Bom, kEucJp };
  struct Case {
    const char* name;
    LogEncoding encoding;
    // Each day's form, in turn; the day read from standard input, if any.
    std::vector<Form> forms;
    bool gzip;
    int standardInput;
  };
  const Case cases[] = {
      {"UTF-8", LogEncoding::kUtf8, {kUtf8}, false, -1},
      {"UTF-8, each with a byte-order mark", LogEncoding::kUtf8, {kUtf8Bom}, false, -1},
      {"EUC-JP", LogEncoding::kEucJp, {kEucJp}, false, -1},
      {"UTF-8 by auto", LogEncoding::kAuto, {kUtf8}, false, -1},
      {"mixed by auto", LogEncoding::kAuto, {kUtf8, kCp932, kUtf8Bom}, false, -1},
      {"mixed by auto, CP932 first", LogEncoding::kAuto, {kCp932, kUtf8Bom, kUtf8}, false, -1},
      {"UTF-8 gzipped", LogEncoding::kUtf8, {kUtf8}, true, -1},
      {"mixed gzipped by auto", LogEncoding::kAuto, {kUtf8Bom, kCp932, kUtf8}, true, -1},
      {"mixed with EUC-JP by auto", LogEncoding::kAuto, {kEucJp, kUtf8, kCp932, kEucJp}, false, -1},
      {"EUC-JP gzipped by auto", LogEncoding::kAuto, {kEucJp}, true, -1},
      {"EUC-JP gzipped", LogEncoding::kEucJp, {kEucJp}, true, -1},
      {"UTF-8 by auto, the large day from standard input", LogEncoding::kAuto, {kUtf8}, false, 0},
      {"mixed by auto, a day from standard input", LogEncoding::kAuto, {kUtf8, kCp932}, false, 4},
      {"EUC-JP by auto, a day from standard input", LogEncoding::kAuto, {kEucJp}, false, 0},
  };
  const Reading readings[] = {{1}, {3}, {3, LogEncoding::kCp932, 20}};
  for (const Reading& base : readings) {
    const Outcome want = RunLogs(dir, originals, base);
    ASSERT_EQ(1, want.result);
    ASSERT_GT(want.engine->m_posterCount, 10);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(base.threads) + " threads" +
                   (base.maxPosters > 0 ? ", small table" : ""));
      std::vector<std::string> paths;
      std::vector<LogEncoding> readAs;
      for (size_t i = 0; i < n; ++i) {
        const Form form = c.forms[i % c.forms.size()];
        std::string bytes = days[i];
        if (form == kUtf8 || form == kUtf8Bom) bytes = afterEnd(days[i], ToUtf8(days[i]));
        if (form == kUtf8Bom) bytes = kBom + bytes;
        if (form == kEucJp) bytes = afterEnd(days[i], ToEucJp(days[i]));
        // auto reads a log without multi-byte text before its 1A as CP932,
        // and EUC-JP only with some hiragana (the days' words hold enough
        // of them for the share, but the ASCII day has a subject line of
        // kanji and katakana alone).
        bool multiByte = false;
        for (char b : bytes.substr(0, bytes.find('\x1A')))
          multiByte |= static_cast<unsigned char>(b) >= 0x80;
        const std::string before = days[i].substr(0, days[i].find('\x1A'));
        int hiragana = 0;
        for (size_t k = 0; k + 1 < before.size(); ++k) {
          const unsigned char b = static_cast<unsigned char>(before[k]);
          if ((b >= 0x81 && b <= 0x9F) || b >= 0xE0) {
            hiragana += b == 0x82 && static_cast<unsigned char>(before[k + 1]) >= 0x9F;
            ++k;
          }
        }
        readAs.push_back(c.encoding != LogEncoding::kAuto                   ? c.encoding
                         : form == kUtf8Bom || (form == kUtf8 && multiByte) ? LogEncoding::kUtf8
                         : form == kEucJp && hiragana >= 4                  ? LogEncoding::kEucJp
                                                                            : LogEncoding::kCp932);
        const std::string name = "day" + std::to_string(i) + ".log";
        if (c.gzip) {
          paths.push_back(dir.Write(name + ".gz", Gzip(bytes)));
        } else {
          paths.push_back(dir.Write(name, bytes));
        }
      }
      Reading how = base;
      how.encoding = c.encoding;
      const Outcome got = RunLogsWithInput(dir, paths, how, c.standardInput);
      ExpectSameReport(want, got);
      EXPECT_EQ(0, got.engine->LogReplacements().count);
      EXPECT_EQ(-1, got.engine->FirstReplacedLog());
      for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(readAs[i], got.engine->LogReadAs(static_cast<int>(i))) << "day " << i;
    }
  }
}

// `text` made exactly `at` bytes long with ASCII body lines, so that what
// follows begins at byte `at`.
std::string PaddedTo(std::string text, size_t at) {
  // `text` must be at least two bytes shorter than `at`, so that the subtraction below stays
  // positive. With 100 bytes and `at` 300, two lines of 80 bring it to 260, and 39 b's and a line
  // feed make 300.
  EXPECT_LT(text.size() + 1, at) << "fixture too long";
  while (text.size() + 81 < at) text += std::string(79, 'a') + "\n";
  text += std::string(at - text.size() - 1, 'b') + "\n";
  return text;
}

// Under auto the starts of many plain logs are looked at ahead of their
// turn, side by side; each log must still be read as its own turn alone
// would read it, which the run on one thread (one stream, each log looked
// at in its turn) shows. More logs than one look-ahead takes, a compressed
// one that splits the plain ones, and large logs read in parts whose first
// MiB, which alone decides, runs across the parts' boundaries.
TEST(EncodedLogs, AutoReadsEachOfManyLogsAsItsOwnTurnWould) {
  std::mt19937 rng(1515);
  const auto japanese = [&rng](size_t size) { return JapaneseLog(rng, size, 40); };
  std::string ascii;
  for (int i = 0; i < 20; ++i)
    ascii += NumberedHeader(i, "ASC0000" + std::to_string(i % 10), "plain", false) + "subject\n\n" +
             "ascii only\n";
  const LogEncoding kCp932 = LogEncoding::kCp932, kUtf8 = LogEncoding::kUtf8,
                    kEucJp = LogEncoding::kEucJp;
  struct Form {
    const char* name;
    std::string bytes;
    LogEncoding readAs;
  };
  const Form small[] = {
      {"CP932", japanese(3000), kCp932},
      {"UTF-8", ToUtf8(japanese(3000)), kUtf8},
      {"a byte-order mark, then ASCII", kBom + ascii, kUtf8},
      {"ASCII only", ascii, kCp932},
      {"UTF-8 up to a 1A, CP932 after it", ToUtf8(japanese(2000)) + "\x1A" + japanese(500), kUtf8},
      {"ASCII up to a 1A, UTF-8 after it", ascii + "\x1A" + ToUtf8(japanese(500)), kCp932},
      {"empty", "", kCp932},
      {"UTF-8 with an emoji", ToUtf8(japanese(2000)) + "emoji \xF0\x9F\x98\x80\n", kUtf8},
      {"EUC-JP", ToEucJp(japanese(3000)), kEucJp},
      {"EUC-JP up to a 1A, CP932 after it", ToEucJp(japanese(2000)) + "\x1A" + japanese(500),
       kEucJp},
  };
  const Form large[] = {
      {"ASCII for the first MiB, UTF-8 after it",
       PaddedTo(ascii, kDetectBytes) + ToUtf8(japanese(300000)), kCp932},
      {"UTF-8 past the first MiB, a CP932 character after it",
       ToUtf8(japanese(kDetectBytes + 50000)) + Sjis("あ\n") + ToUtf8(japanese(100000)), kUtf8},
      {"a UTF-8 sequence cut by the end of the first MiB",
       PaddedTo(ToUtf8(japanese(500000)), kDetectBytes - 1) + "\xE6\xBC\xA2\n" +
           ToUtf8(japanese(200000)),
       kUtf8},
      {"UTF-8 whose first MiB ends in a CP932 character",
       PaddedTo(ToUtf8(japanese(500000)), kDetectBytes - 2) + Sjis("あ\n") +
           ToUtf8(japanese(200000)),
       kCp932},
      {"EUC-JP past the first MiB, a CP932 character after it",
       ToEucJp(japanese(kDetectBytes + 50000)) + Sjis("あ\n") + ToEucJp(japanese(100000)), kEucJp},
      {"an EUC-JP character cut by the end of the first MiB",
       PaddedTo(ToEucJp(japanese(500000)), kDetectBytes - 1) + "\xB4\xC1\n" +
           ToEucJp(japanese(200000)),
       kEucJp},
  };
  TempDir dir;
  std::vector<std::string> paths;
  std::vector<const Form*> forms;
  const auto add = [&](const Form& f) {
    forms.push_back(&f);
    const std::string name = "day" + std::to_string(paths.size());
    // One compressed log among them: the plain logs around it are read as
    // two runs of plain logs.
    paths.push_back(paths.size() == 21 ? dir.Write(name + ".log.gz", Gzip(f.bytes))
                                       : dir.Write(name + ".log", f.bytes));
  };
  for (int round = 0; round < 6; ++round) {
    for (const Form& f : small) add(f);
    if (round == 0 || round == 2 || round == 4) {
      add(large[round]);
      add(large[round + 1]);
    }
  }
  ASSERT_GT(paths.size(), 40u);
  Reading alone;
  alone.encoding = LogEncoding::kAuto;
  const Outcome want = RunLogs(dir, paths, alone);
  ASSERT_EQ(1, want.result);
  ASSERT_GT(want.engine->LogReplacements().count, 0);
  for (size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(forms[i]->readAs, want.engine->LogReadAs(static_cast<int>(i))) << forms[i]->name;
  const Reading readings[] = {{2, LogEncoding::kAuto},
                              {3, LogEncoding::kAuto},
                              {8, LogEncoding::kAuto},
                              {3, LogEncoding::kAuto, 20}};
  for (const Reading& how : readings) {
    SCOPED_TRACE(std::to_string(how.threads) + " threads" +
                 (how.maxPosters > 0 ? ", small table" : ""));
    const Outcome got = RunLogs(dir, paths, how);
    if (how.maxPosters > 0) {
      Reading smallTable = alone;
      smallTable.maxPosters = how.maxPosters;
      const Outcome wantSmall = RunLogs(dir, paths, smallTable);
      EXPECT_EQ(wantSmall.report, got.report);
      EXPECT_EQ(wantSmall.engine->LogReplacements().count, got.engine->LogReplacements().count);
    } else {
      ExpectSameReport(want, got);
      EXPECT_EQ(want.report, got.report);
      EXPECT_EQ(want.engine->LogReplacements().count, got.engine->LogReplacements().count);
      EXPECT_EQ(want.engine->LogReplacements().first, got.engine->LogReplacements().first);
      EXPECT_EQ(want.engine->FirstReplacedLog(), got.engine->FirstReplacedLog());
      EXPECT_EQ(want.engine->LogReadAs(), got.engine->LogReadAs());
    }
    ASSERT_EQ(want.messages.size(), got.messages.size());
    for (size_t i = 0; i < paths.size(); ++i)
      EXPECT_EQ(forms[i]->readAs, got.engine->LogReadAs(static_cast<int>(i)))
          << "day " << i << ": " << forms[i]->name;
  }
  // Read as CP932, as asked, each log is looked at the same way, for the
  // warning that it looks like another encoding, in its turn or ahead of
  // it; the report is that of the bytes as they are.
  Reading asked;
  const Outcome plain = RunLogs(dir, paths, asked);
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE("read as CP932, " + std::to_string(threads) + " threads");
    asked.threads = threads;
    const Outcome got = RunLogs(dir, paths, asked);
    ExpectSameReport(plain, got);
    EXPECT_EQ(0, got.engine->LogReplacements().count);
    for (size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(kCp932, got.engine->LogReadAs(static_cast<int>(i)));
      EXPECT_EQ(forms[i]->readAs, got.engine->LogLooksLike(static_cast<int>(i)))
          << "day " << i << ": " << forms[i]->name;
    }
  }
}

// A FIFO among plain logs is opened only in its turn, as before: no look
// ahead of it lets its writer start and then leaves it without a reader.
TEST(EncodedLogs, AutoOpensAFifoAmongSeveralLogsInItsTurnOnly) {
  std::mt19937 rng(1516);
  const std::string utf8 = ToUtf8(JapaneseLog(rng, 200000, 30));
  TempDir dir;
  const std::string fifo = dir.File("day1.fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // day1.log holds the same bytes as will go through the FIFO. The reference run reads it in the
  // FIFO's place.
  const std::vector<std::string> files = {dir.Write("day0.log", utf8), dir.Write("day1.log", utf8),
                                          dir.Write("day2.log", JapaneseLog(rng, 5000, 30))};
  // Needs a thread of its own: opening a FIFO for writing waits until a reader opens it, and the
  // text is larger than the 64 KiB a pipe usually holds, so the writer can finish only while the
  // run keeps reading.
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (size_t at = 0; at < utf8.size(); at += 4096) {
      const size_t n = std::min<size_t>(4096, utf8.size() - at);
      ASSERT_EQ(static_cast<ssize_t>(n), write(fd, utf8.data() + at, n));
    }
    close(fd);
  });
  Reading how;
  how.threads = 3;
  how.encoding = LogEncoding::kAuto;
  const Outcome got = RunLogs(dir, {files[0], fifo, files[2]}, how);
  // The writer is done once the run has taken all its bytes; the thread must be joined before it
  // goes out of scope.
  writer.join();
  how.threads = 1;
  const Outcome want = RunLogs(dir, files, how);
  ExpectSameReport(want, got);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(want.engine->LogReadAs(i), got.engine->LogReadAs(i));
}

TEST(EncodedLogs, MarksAcrossSeveralLogsNameTheLogOfTheFirst) {
  std::mt19937 rng(1514);
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string big = ToUtf8(JapaneseLog(rng, 200000, 30));
  const std::string small = ToUtf8(JapaneseLog(rng, 3000, 30));
  // A line with two marks: an emoji and a Hangul syllable, valid UTF-8
  // that auto reads as such, with no CP932 form.
  const std::string marked = "marked " + emoji + " and \xED\x95\x9C\n";
  // "marked " is seven bytes long, so the emoji starts at offset 7 of its line.
  const size_t inLine = 7;  // where the emoji begins in its line
  struct Case {
    const char* name;
    std::vector<std::string> logs;  // UTF-8
    std::vector<bool> gzip;         // by log; missing: plain
    // The log to read from standard input, or -1 for none. It keeps its place in the list, so
    // `firstLog` counts it like the others.
    int standardInput;
    int marks;
    int firstLog;
    // Where the first mark begins, in bytes from the start of its own log as given and not from
    // the start of the run.
    uint64_t first;
  };
  // Each marked line that is read adds two marks, so two such lines give 4. In the last case the
  // first log's marked line lies behind a 1A and adds none, so the first mark is in log 1, at the
  // size of `big` plus 7.
  const Case cases[] = {
      {"in the second log",
       {big, small + marked, small + marked},
       {},
       -1,
       4,
       1,
       small.size() + inLine},
      {"deep in the large first log, which is read in parts",
       {big + marked + big, small, small + marked},
       {},
       -1,
       4,
       0,
       big.size() + inLine},
      {"after a byte-order mark, which counts in the offset",
       {small, kBom + small + marked},
       {},
       -1,
       2,
       1,
       3 + small.size() + inLine},
      {"in a gzipped log: the offset in its decompressed bytes",
       {big, small + marked, small},
       {false, true},
       -1,
       2,
       1,
       small.size() + inLine},
      {"in standard input", {small, small + marked}, {}, 1, 2, 1, small.size() + inLine},
      {"after a 1A nothing counts",
       {small + "\x1A" + marked, big + marked},
       {},
       -1,
       2,
       1,
       big.size() + inLine},
  };
  TempDir dir;
  for (const Case& c : cases) {
    for (LogEncoding e : {LogEncoding::kUtf8, LogEncoding::kAuto}) {
      for (int threads : {1, 3}) {
        SCOPED_TRACE(std::string(c.name) + (e == LogEncoding::kAuto ? ", auto" : "") + ", " +
                     std::to_string(threads) + " threads");
        std::vector<std::string> paths;
        for (size_t i = 0; i < c.logs.size(); ++i) {
          // The list may be shorter than the logs, and a log beyond its end is written plain.
          const bool gz = i < c.gzip.size() && c.gzip[i];
          const std::string name = "m" + std::to_string(i) + (gz ? ".log.gz" : ".log");
          paths.push_back(dir.Write(name, gz ? Gzip(c.logs[i]) : c.logs[i]));
        }
        Reading how;
        how.threads = threads;
        how.encoding = e;
        const Outcome got = RunLogsWithInput(dir, paths, how, c.standardInput);
        ASSERT_EQ(1, got.result);
        // Count, log and offset must come out the same whatever the thread count, even when parts
        // are read side by side and a later mark may be met before the first.
        EXPECT_EQ(c.marks, got.engine->LogReplacements().count);
        EXPECT_EQ(c.firstLog, got.engine->FirstReplacedLog());
        EXPECT_EQ(c.first, got.engine->LogReplacements().first);
        EXPECT_TRUE(got.engine->m_summary.converted);
        // The summary keeps a count of its own, which must agree with the engine's.
        EXPECT_EQ(c.marks, got.engine->m_summary.charactersReplaced);
      }
    }
  }
}

}  // namespace
