// A log that changes while it is read gives counts of neither version: the
// run stops with the read error and writes nothing. A pipe or FIFO, which
// changes as it is written, is read to its end as it comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/compression_fixture.h"
#include "tests/engine_fixture.h"
#include "tests/io_faults.h"

namespace {

const char kInputReadFailed[] = "入力ファイルが読み込めませんでした";
const char kFinished[] = "解析が終了しました";

// About 1.2 MB: many reads of the stream's 64 KiB, and parts of several
// reads each.
std::string LargeLog() {
  std::string log;
  for (int i = 0; i < 6000; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ID%06d", i % 700);
    log += NumberedHeader(i, id, "h" + std::to_string(i % 700));
    log += Body(40 + i % 120, 2 + i % 3);
  }
  return log;
}

// The same log with every ID changed: another version of the same size.
std::string OtherVersion(std::string log) {
  for (size_t at = log.find("ID0"); at != std::string::npos; at = log.find("ID0", at + 3))
    log[at] = 'J';
  return log;
}

void Overwrite(const std::string& path, const std::string& bytes, bool truncate) {
  int fd = open(path.c_str(), O_WRONLY | (truncate ? O_TRUNC : 0));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), pwrite(fd, bytes.data(), bytes.size(), 0));
  close(fd);
}

struct Outcome {
  int result;
  std::string message;
  // The failure the run stopped on: the file, its errno or the reason.
  std::string failedPath;
  int error;
  std::string reason;
};

Outcome RunOnce(const std::string& in, const std::string& out, int threads) {
  RecordingDisplay display;
  auto engine = MakeEngine(&display);
  // Two parts of at least 128 KiB where threads is 2; one stream for 1.
  engine->SetReadingThreads(threads, 128 * 1024);
  int result = engine->Run(in.c_str(), out.c_str(), nullptr);
  const RunFailure& f = engine->Failure();
  return {result, display.messages.empty() ? "" : display.messages.back().text,
          f.Named() ? f.path : "", f.error, f.reason != nullptr ? f.reason : ""};
}

const char kChanged[] = "the file changed while it was read";

// The run stopped on the log `path`, as it was given, for `error` or
// `reason`, and wrote no report.
void ExpectStoppedOn(const Outcome& o, const std::string& path, int error,
                     const std::string& reason, const TempDir& d) {
  EXPECT_EQ(0, o.result);
  EXPECT_EQ(kInputReadFailed, o.message);
  EXPECT_EQ(path, o.failedPath);
  EXPECT_EQ(error, o.error);
  EXPECT_EQ(reason, o.reason);
  EXPECT_FALSE(d.Exists("report.txt"));
}

TEST(LogChangedWhileRead, StopsAndWritesNothing) {
  const std::string v1 = LargeLog();
  const std::string v2 = OtherVersion(v1);
  ASSERT_EQ(v1.size(), v2.size());
  ASSERT_NE(v1, v2);
  // A log saved some time ago: a rewrite gives it a new time, however
  // coarse the file system's clock.
  const struct timespec saved[2] = {{1000000000, 0}, {1000000000, 0}};

  struct Case {
    const char* name;
    int threads;
    std::function<std::vector<IoFault>(const std::string& log)> faults;
    int error = 0;  // the read's errno, 0 for a change
  };
  const Case cases[] = {
      // A read that fails stops the run the same way, with its errno.
      {"a read error", 1,
       [](const std::string&) {
         return std::vector<IoFault>{{IoCall::kRead, 2, nullptr, false, EIO}};
       },
       EIO},
      {"a read error while read in parts", 2,
       [](const std::string&) {
         return std::vector<IoFault>{{IoCall::kRead, 3, nullptr, false, EIO}};
       },
       EIO},
      {"rewritten in place, the same size", 1,
       [&](const std::string& log) {
         return std::vector<IoFault>{
             {IoCall::kRead, 2, [&, log](int) { Overwrite(log, v2, false); }}};
       }},
      {"grown at its end", 1,
       [&](const std::string& log) {
         return std::vector<IoFault>{
             {IoCall::kRead, 2, [&, log](int) { Overwrite(log, v1 + v1.substr(0, 500), false); }}};
       }},
      {"cut short", 1,
       [&](const std::string& log) {
         return std::vector<IoFault>{
             {IoCall::kRead, 2, [log](int) { ASSERT_EQ(0, truncate(log.c_str(), 300000)); }}};
       }},
      // The first read is the search for the cut between the parts.
      {"rewritten in place while read in parts", 2,
       [&](const std::string& log) {
         return std::vector<IoFault>{
             {IoCall::kRead, 3, [&, log](int) { Overwrite(log, v2, false); }}};
       }},
      // Cut while the parts are read, and put back with its old time before
      // the run looks at size and time again: only a part that ended
      // before its planned end tells.
      {"cut and put back with its old time while read in parts", 2,
       [&](const std::string& log) {
         auto cut = std::make_shared<bool>(false);
         return std::vector<IoFault>{{IoCall::kRead, 3,
                                      [log, cut](int) {
                                        ASSERT_EQ(0, truncate(log.c_str(), 1000));
                                        *cut = true;
                                      }},
                                     {IoCall::kClose, 0, [&, log, cut](int) {
                                        if (!*cut) return;
                                        *cut = false;
                                        Overwrite(log, v1, false);
                                        utimensat(AT_FDCWD, log.c_str(), saved, 0);
                                      }}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    std::string log = d.Write("forum.log", v1);
    ASSERT_EQ(0, utimensat(AT_FDCWD, log.c_str(), saved, 0));
    Outcome o;
    {
      IoFaultScope faults(c.faults(log));
      o = RunOnce(log, d.File("report.txt"), c.threads);
    }
    ExpectStoppedOn(o, log, c.error, c.error != 0 ? "" : kChanged, d);
    // The same log, left alone, is reported.
    d.Write("forum.log", v1);
    EXPECT_EQ(1, RunOnce(log, d.File("report.txt"), c.threads).result);
  }
}

TEST(LogChangedWhileRead, AFifoIsReadAsBefore) {
  TempDir d;
  const std::string v1 = LargeLog();
  std::string fifo = d.File("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::thread writer([&] {
    int fd = open(fifo.c_str(), O_WRONLY);
    for (size_t at = 0; fd >= 0 && at < v1.size(); at += 5000) {
      size_t n = std::min<size_t>(5000, v1.size() - at);
      if (write(fd, v1.data() + at, n) != static_cast<ssize_t>(n)) break;
    }
    if (fd >= 0) close(fd);
  });
  Outcome o = RunOnce(fifo, d.File("from-fifo"), 2);
  writer.join();
  EXPECT_EQ(1, o.result);
  EXPECT_EQ(kFinished, o.message);
  // The same rows as the log read from a file.
  std::string log = d.Write("forum.log", v1);
  ASSERT_EQ(1, RunOnce(log, d.File("from-file"), 2).result);
  std::string a = d.Read("from-fifo"), b = d.Read("from-file");
  EXPECT_TRUE(a.substr(a.find('\n')) == b.substr(b.find('\n')));
}

}  // namespace

// Each plain log of several is checked on its own: the one rewritten while
// it is read stops the run, whether it is read in one stream or in parts,
// and another log after it does not hide that.
TEST(LogChangedWhileRead, AnyOfSeveralLogsStopsTheRun) {
  const std::string v1 = LargeLog();
  const std::string v2 = OtherVersion(v1);
  const struct timespec saved[2] = {{1000000000, 0}, {1000000000, 0}};
  for (int threads : {1, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TempDir d;
    const std::string first = d.Write("day1.log", v1);
    const std::string second = d.Write("day2.log", NumberedHeader(1, "LAST0001", "z") + "x\n");
    ASSERT_EQ(0, utimensat(AT_FDCWD, first.c_str(), saved, 0));
    const std::vector<const char*> logs = {first.c_str(), second.c_str()};
    auto run = [&]() {
      RecordingDisplay display;
      auto engine = MakeEngine(&display);
      engine->SetReadingThreads(threads, 128 * 1024);
      int result = engine->RunLogs(logs.data(), 2, d.File("report.txt").c_str(), nullptr);
      const RunFailure& f = engine->Failure();
      return Outcome{result, display.messages.empty() ? "" : display.messages.back().text,
                     f.Named() ? f.path : "", f.error, f.reason != nullptr ? f.reason : ""};
    };
    Outcome o;
    {
      // The first read of parts is the search for their cut.
      IoFaultScope faults(std::vector<IoFault>{
          {IoCall::kRead, threads == 1 ? 2 : 3, [&](int) { Overwrite(first, v2, false); }}});
      o = run();
    }
    // The stop names the log that changed.
    ExpectStoppedOn(o, first, 0, kChanged, d);
    d.Write("day1.log", v1);
    EXPECT_EQ(1, run().result);
  }
}

// A compressed log is checked as a plain one is: its file's size and time
// when it was opened and once it is read to its end. Rewritten with the
// same bytes, which decompress as before, or grown by a member, which
// decompresses too, only that check tells.
TEST(LogChangedWhileRead, ACompressedLogStopsTheRun) {
  const std::string v1 = LargeLog();
  const std::string gz = Gzip(v1);
  const std::string xz = Xz(v1);
  const struct timespec saved[2] = {{1000000000, 0}, {1000000000, 0}};
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    std::string rewrite;  // written over the file at the second read
  };
  const Case cases[] = {
      {"gzip rewritten with the same bytes", "forum.log.gz", gz, gz},
      {"gzip grown by a member", "forum.log.gz", gz, gz + Gzip("more\n")},
      {"xz rewritten with the same bytes", "forum.log.xz", xz, xz},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    const std::string log = d.Write(c.file, c.bytes);
    ASSERT_EQ(0, utimensat(AT_FDCWD, log.c_str(), saved, 0));
    const char* logs[] = {log.c_str()};
    auto run = [&]() {
      RecordingDisplay display;
      auto engine = MakeEngine(&display);
      int result = engine->RunLogs(logs, 1, d.File("report.txt").c_str(), nullptr);
      const RunFailure& f = engine->Failure();
      return Outcome{result, display.messages.empty() ? "" : display.messages.back().text,
                     f.Named() ? f.path : "", f.error, f.reason != nullptr ? f.reason : ""};
    };
    Outcome o;
    {
      IoFaultScope faults(
          std::vector<IoFault>{{IoCall::kRead, 2, [&](int) { Overwrite(log, c.rewrite, false); }}});
      o = run();
    }
    ExpectStoppedOn(o, log, 0, kChanged, d);
    // The same file, left alone, is reported.
    d.Write(c.file, c.bytes);
    EXPECT_EQ(1, run().result);
  }
}
