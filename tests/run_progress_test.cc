// A run that a RunProgress watches: it counts the bytes of its logs as
// they lie on disk, whichever way it reads them, and a stop asked at any
// point of the reading, or while a FIFO gives nothing, ends it with no
// message and no report, the old output left as it was.
#include "engine/base/run_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine_fixture.h"
#include "tests/io_faults.h"

namespace {

// About 1.3 MB of 600 posters: many reads of 64 KiB, and parts.
std::string LargeLog(int seed) {
  std::string log;
  for (int i = 0; i < 6000; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ID%06d", (i * 7 + seed) % 600);
    log += NumberedHeader(i, id, "h");
    log += Body(40 + i % 120, 2 + i % 3);
  }
  return log;
}

std::string Gzipped(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size())) + 64;
  std::string out(size, '\0');
  z_stream z = {};
  deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Watched {
  int result;
  bool cancelled;
  size_t messages;
  uint64_t bytesRead;
};

Watched RunWatched(const std::vector<std::string>& logs, const std::string& out,
                   RunProgress& progress, int threads, LogEncoding encoding = LogEncoding::kCp932,
                   const std::string* prev = nullptr, int maxPosters = kPosterSlots) {
  RecordingDisplay display;
  auto engine = MakeEngine(&display);
  EXPECT_TRUE(engine->SetMaxPosters(maxPosters));
  engine->SetReadingThreads(threads, 128 * 1024);
  engine->SetLogEncoding(encoding);
  engine->SetRunProgress(&progress);
  std::vector<const char*> names;
  for (const std::string& l : logs) names.push_back(l.c_str());
  const int result = engine->RunLogs(names.data(), static_cast<int>(names.size()), out.c_str(),
                                     prev != nullptr ? prev->c_str() : nullptr);
  return {result, engine->Cancelled(), display.messages.size(), progress.bytesRead.load()};
}

// Every byte of the logs on disk is counted once, however they are read:
// in one stream, in parts, converted, decompressed (its compressed bytes),
// several logs whose starts `auto` looked at ahead, in parts whose tallies
// stop at a full table and whose rests are read again, and never the
// previous report.
TEST(RunProgress, CountsTheLogsBytesOnDisk) {
  TempDir dir;
  const std::string a = LargeLog(1), b = LargeLog(2);
  const std::string plain = dir.Write("a.log", a);
  const std::string other = dir.Write("b.log", b);
  const std::string utf8 = dir.Write("u.log", ToUtf8(Sjis("本文\n")) + ToUtf8(a));
  const std::string gz = dir.Write("a.log.gz", Gzipped(a));
  const std::string prev = dir.File("prev.txt");
  {
    RunProgress unwatched;
    ASSERT_EQ(1, RunWatched({plain}, prev, unwatched, 1).result);
  }
  auto size = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  };
  struct Case {
    const char* name;
    std::vector<std::string> logs;
    int threads;
    LogEncoding encoding;
    bool compare;
    int maxPosters = kPosterSlots;
  };
  const Case cases[] = {
      {"one stream", {plain}, 1, LogEncoding::kCp932, false},
      {"in parts", {plain}, 4, LogEncoding::kCp932, false},
      {"converted, in parts", {utf8}, 4, LogEncoding::kAuto, false},
      {"converted, in one stream", {utf8}, 1, LogEncoding::kUtf8, false},
      {"decompressed", {gz}, 1, LogEncoding::kCp932, false},
      {"several, looked at ahead", {plain, other, utf8, plain}, 4, LogEncoding::kAuto, false},
      {"comparing with a previous report", {plain, gz}, 2, LogEncoding::kCp932, true},
      {"a full table, in parts", {plain}, 4, LogEncoding::kCp932, false, 10},
      {"a full table, converted, in parts", {utf8}, 4, LogEncoding::kUtf8, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t total = 0;
    for (const std::string& log : c.logs) total += size(log);
    RunProgress progress;
    const Watched w = RunWatched(c.logs, dir.File("out.txt"), progress, c.threads, c.encoding,
                                 c.compare ? &prev : nullptr, c.maxPosters);
    ASSERT_EQ(1, w.result);
    EXPECT_FALSE(w.cancelled);
    EXPECT_EQ(total, w.bytesRead);
  }
}

// A stop asked before the run, or at a read in the middle of a log read
// in one stream, in parts or decompressed, ends the run: no message, no
// report, the old one kept, no file left beside it.
TEST(RunProgress, AStopAskedEndsTheRunAndKeepsTheOldReport) {
  TempDir dir;
  const std::string a = LargeLog(3);
  const std::string plain = dir.Write("a.log", a);
  const std::string gz = dir.Write("a.log.gz", Gzipped(a + a + a));
  struct Case {
    const char* name;
    std::string log;
    int threads;
    int atRead;  // the read whose call asks to stop; 0: before the run
  };
  const Case cases[] = {
      {"before the run", plain, 1, 0},
      {"in the middle of one stream", plain, 1, 3},
      {"while the parts are read", plain, 4, 4},
      {"in the middle of a compressed log", gz, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.Write("report.txt", "the old report\r\n");
    const std::set<std::string> before = FolderEntries(dir.path());
    RunProgress progress;
    Watched w;
    if (c.atRead == 0) progress.RequestCancel();
    {
      IoFaultScope faults(std::vector<IoFault>{
          {IoCall::kRead, c.atRead, [&progress](int) { progress.RequestCancel(); }}});
      w = RunWatched({c.log}, out, progress, c.threads);
    }
    EXPECT_EQ(0, w.result);
    EXPECT_TRUE(w.cancelled);
    EXPECT_EQ(0u, w.messages);
    EXPECT_EQ("the old report\r\n", dir.Read("report.txt"));
    EXPECT_EQ(before, FolderEntries(dir.path()));
    // Stopped early: not the whole log.
    if (c.atRead != 0) {
      EXPECT_LT(w.bytesRead, static_cast<uint64_t>(a.size()));
    }
  }
}

// A FIFO whose writer gives part of a log and then nothing: a stop asked
// meanwhile ends the run while the writer still holds the FIFO open.
TEST(RunProgress, AStopEndsTheWaitForAFifo) {
  TempDir dir;
  const std::string fifo = dir.File("slow.log");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string out = dir.Write("report.txt", "the old report\r\n");
  std::atomic<bool> release{false}, writerDone{false};
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string start = LargeLog(4).substr(0, 100000);
    if (write(fd, start.data(), start.size()) < 0) ADD_FAILURE() << "no write";
    // Held open, with nothing more, until the test ends it (at most 20 s).
    for (int i = 0; i < 2000 && !release; ++i) usleep(10000);
    writerDone = true;
    close(fd);
  });
  RunProgress progress;
  std::thread stopper([&] {
    while (progress.bytesRead.load() < 100000 && !writerDone) usleep(1000);
    usleep(100000);
    progress.RequestCancel();
  });
  const Watched w = RunWatched({fifo}, out, progress, 2);
  const bool endedBeforeTheWriter = !writerDone;
  release = true;
  stopper.join();
  writer.join();
  EXPECT_TRUE(endedBeforeTheWriter);
  EXPECT_EQ(0, w.result);
  EXPECT_TRUE(w.cancelled);
  EXPECT_EQ(100000u, w.bytesRead);
  EXPECT_EQ("the old report\r\n", dir.Read("report.txt"));
}

}  // namespace
