// Reading a log in parts on several threads: where the log may be cut, and
// that a run in parts writes the report the one stream writes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "engine/reading/reading_loop.h"
#include "tests/engine_fixture.h"

namespace {

const std::string kHeader = "12345/12352 AAA00001  tanuki           96/12/24 21:05\n";

TEST(FindSafeCut, CutsAtALineStartNoNumberedHeaderReaches) {
  struct Case {
    const char* name;
    std::string raw;
    std::string before;  // the bytes before the expected cut; raw when none
  };
  const std::string l80(80, 'a');  // a whole chunk
  const Case cases[] = {
      {"no LF at all", std::string(100, 'x'), std::string(100, 'x')},
      {"the line the search starts in does not count", "tail\nbody\n", "tail\nbody\n"},
      {"two plain lines after the first LF", "tail\nbody\nmore\nrest\n", "tail\nbody\nmore\n"},
      {"the byte before the place wanted is an LF", "\nbody\nmore\nrest\n", "\nbody\nmore\n"},
      {"a line of two chunks is enough", "t\n" + l80 + "bb\nrest\n", "t\n" + l80 + "bb\n"},
      {"a numbered header takes the two lines after it", "t\n" + kHeader + "one\ntwo\nthree\n",
       "t\n" + kHeader + "one\ntwo\n"},
      {"a numbered header in a line's second chunk", "t\n" + l80 + kHeader + "one\ntwo\nrest\n",
       "t\n" + l80 + kHeader + "one\ntwo\n"},
      {"a long numbered header: its tail is one of the two",
       "t\nx\n" + kHeader.substr(0, 53) + std::string(40, 'h') + "\none\ntwo\n",
       "t\nx\n" + kHeader.substr(0, 53) + std::string(40, 'h') + "\none\n"},
      {"numbered bytes in a chunk too short to be a header", "t\n12345/12352 short\nx\nrest\n",
       "t\n12345/12352 short\nx\n"},
      {"80 bytes and CR LF make a chunk and an LF", "t\n" + kHeader + l80 + "\r\nrest\n",
       "t\n" + kHeader + l80 + "\r\n"},
      {"the last line has no LF", "t\n" + kHeader + "one\ntwo", "t\n" + kHeader + "one\ntwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.before.size(), FindSafeCut(c.raw.data(), c.raw.size()));
  }
}

// A log that tries every place a cut could go wrong: headers of both
// layouts, numbered headers with and without their two lines and longer
// than a chunk, digit lines, long lines, CR LF, lone CRs, NULs, and
// between a few and thousands of posters.
std::string RandomLog(std::mt19937& rng, size_t size, int idPool, bool dense) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto id = [&] {
    char buf[16];
    snprintf(buf, sizeof buf, "ID%06d", pick(idPool));
    return std::string(buf);
  };
  std::string log;
  while (log.size() < size) {
    // Dense logs: most pieces are short messages, many posters per part.
    if (dense && pick(4) != 0) {
      log += pick(2) ? NumberedHeader(pick(99999), id(), "d") : HpHeader(id(), "x:y");
      continue;
    }
    switch (pick(14)) {
      case 0:
      case 1:
        log += NumberedHeader(pick(99999), id(), "h" + std::to_string(pick(9)), pick(4) != 0);
        break;
      case 2: log += HpHeader(id(), pick(2) ? "RE:t/x" : "a:b"); break;
      case 3: {
        std::string h = NumberedHeader(pick(99999), id(), "long");
        log += h.substr(0, h.find('\n')) + std::string(static_cast<size_t>(30 + pick(100)), 'L') +
               "\n";
        break;
      }
      case 4:
        log += std::string(static_cast<size_t>(pick(300)), 'w') + (pick(2) ? "\r\n" : "\n");
        break;
      case 5:
        log += std::to_string(pick(100000)) + "/" +
               std::string(static_cast<size_t>(pick(90)), '7') + "\n";
        break;
      case 6:
        log += std::string(static_cast<size_t>(78 + pick(4)), 'z') + (pick(2) ? "\r\n" : "\n");
        break;
      case 7: log += pick(3) ? "\r" : std::string(1, '\0'); break;
      case 8: log += "\n"; break;
      case 9:
        // Now and then a line far longer than a buffer, some of whose
        // 80-byte chunks look like headers, or a run of CR-only lines.
        if (pick(40) == 0) {
          std::string longLine;
          while (longLine.size() < 70000) {
            longLine += pick(3) ? std::string(80, 'q')
                                : NumberedHeader(pick(99999), id(), "in", false).substr(0, 80);
          }
          log += longLine + (pick(2) ? "\n" : "");
        } else if (pick(20) == 0) {
          for (int i = pick(500); i > 0; --i)
            log += std::string(static_cast<size_t>(pick(90)), 'c') + "\r";
        } else {
          log += std::string(static_cast<size_t>(pick(70)), 'b') + "\n";
        }
        break;
      default:
        log += std::string(static_cast<size_t>(pick(70)), 'b') + (pick(2) ? "\r\n" : "\n");
        break;
    }
  }
  return log;
}

struct Outcome {
  int result;
  std::string report;
  std::unique_ptr<CLogAnalyzer> engine;
};

Outcome RunWith(const std::string& path, const std::string& out, int threads) {
  Outcome o;
  o.engine = MakeEngine();
  o.engine->m_settings = DefaultReportSettings();
  o.engine->SetReadingThreads(threads, 1);
  o.result = o.engine->Run(path.c_str(), out.c_str(), nullptr);
  o.report = ReadFileBytes(out);
  return o;
}

void ExpectSameRun(const Outcome& one, const Outcome& parts) {
  ASSERT_EQ(1, one.result);
  ASSERT_EQ(1, parts.result);
  ExpectSameTable(*one.engine, *parts.engine);
  // So do the figures of what a full table dropped.
  const RunSummary& a = one.engine->m_summary;
  const RunSummary& b = parts.engine->m_summary;
  EXPECT_EQ(a.postersDropped, b.postersDropped);
  EXPECT_EQ(a.postersDroppedExact, b.postersDroppedExact);
  EXPECT_EQ(a.messagesDropped, b.messagesDropped);
  // The report differs only in the path on its first line.
  EXPECT_EQ(one.report.substr(one.report.find('\n')), parts.report.substr(parts.report.find('\n')));
}

// Runs `log` in `threads` parts and in one stream, expects the same, and
// returns the run in parts.
Outcome RunInPartsAndInOne(const std::string& log, int threads) {
  TempDir dir;
  std::string path = dir.Write("forum.log", log);
  Outcome one = RunWith(path, dir.File("one.txt"), 1);
  Outcome parts = RunWith(path, dir.File("parts.txt"), threads);
  ExpectSameRun(one, parts);
  return parts;
}

TEST(ReadingInParts, GivesTheOneStreamsReportOnRandomLogs) {
  std::mt19937 rng(2012);
  struct Round {
    int idPool;
    size_t size;
    bool dense;
    int threads;  // 0: 2 to 8
  };
  // Few posters; a table that fills in a later part; parts that hold more
  // IDs than a table, read on in one stream.
  const Round kinds[] = {{5, 60000, false, 0}, {2500, 200000, true, 0}, {200000, 420000, true, 2}};
  for (int round = 0; round < 36; ++round) {
    const Round& kind = kinds[round % 3];
    const int threads = kind.threads != 0 ? kind.threads : 2 + round % 7;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(threads) + " threads");
    std::string log = RandomLog(rng, kind.size + rng() % 20000, kind.idPool, kind.dense);
    // Now and then a part of few posters first, so that the one stream
    // takes over after a part booked from its table.
    if (kind.threads != 0 && round % 2 == 1) log = RandomLog(rng, 220000, 5, true) + log;
    if (round % 5 == 4) log.insert(rng() % log.size(), 1, '\x1A');
    RunInPartsAndInOne(log, threads);
  }
}

// Every part holds more IDs than its tally: each stops, the table fills in
// the first, and the rests are read side by side against it. The latest
// handle of a poster may lie in any part; a 1A may end the log in a rest.
TEST(ReadingInParts, PartsOfManyIdsReadOnAgainstTheFullTable) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 6; ++round) {
    const int threads = round % 2 == 0 ? 8 : 3;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(threads) + " threads");
    std::string log = RandomLog(rng, 900000, 60000, true);
    if (round >= 4) log.insert(log.size() / 2 + rng() % (log.size() / 3), 1, '\x1A');
    Outcome parts = RunInPartsAndInOne(log, threads);
    EXPECT_EQ(kPosterSlots, parts.engine->m_posterCount);
  }
}

// Parts that each drop more distinct posters than a part could once keep
// apart, and a log that drops more than the run's set keeps: the dropped
// posters are counted as the one stream counts them, however many parts.
TEST(ReadingInParts, DroppedPostersCountedAsInOneStream) {
  std::mt19937 rng(8192);
  for (int round = 0; round < 4; ++round) {
    const int threads = 2 + 3 * round;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(threads) + " threads");
    const int pool = round % 2 == 0 ? 40000 : 200000;
    Outcome parts = RunInPartsAndInOne(RandomLog(rng, 5000000, pool, true), threads);
    EXPECT_GT(parts.engine->m_summary.postersDropped, 20000);
  }
}

TEST(ReadingInParts, EndsAtA1AInAnEarlyPart) {
  // The 1A lies in the first of four parts: what follows it in the later
  // parts must not be booked.
  std::string log = NumberedHeader(1, "AAA00001", "a") + "body\n\n";
  std::string late;
  for (int i = 0; i < 400; ++i) late += NumberedHeader(i, "BBB00002", "b") + "text\n";
  log += std::string(1, '\x1A') + late;
  Outcome parts = RunInPartsAndInOne(log, 4);
  ASSERT_EQ(1, parts.engine->m_posterCount);
  EXPECT_EQ(1, parts.engine->m_posters[0].times);
}

TEST(ReadingInParts, AMessageRunsOnAcrossParts) {
  // One header, then a body far longer than a part: every part but the
  // first holds body only, booked to the message of the first.
  std::string log = NumberedHeader(1, "AAA00001", "a");
  for (int i = 0; i < 5000; ++i) log += "line " + std::to_string(i) + "\r\n";
  log += NumberedHeader(2, "BBB00002", "b") + "x\n";
  Outcome parts = RunInPartsAndInOne(log, 8);
  ASSERT_EQ(2, parts.engine->m_posterCount);
  EXPECT_GT(parts.engine->m_posters[0].lines, 4990);
}

// Parts of more IDs than a tally first has room for: the tallies grow
// while their parts are read, with many lookups waiting at the time; with
// a table of all of them, and with one that fills in the last part. The
// IDs of a part come back in later parts and out of order, with bodies of
// none to a few lines, so that lookups of the same ID wait side by side.
TEST(ReadingInParts, TalliesThatGrowWhileTheirPartsAreRead) {
  std::mt19937 rng(65536);
  const int kIds = 150000;
  std::string log;
  char id[16];
  for (int i = 0; i < 2 * kIds; ++i) {
    // Every ID in order first, then drawn at random, repeats close by.
    const int n = i < kIds ? i : (rng() % 3 == 0 ? i % 7 : static_cast<int>(rng() % kIds));
    snprintf(id, sizeof id, "G%07d", n);
    log += NumberedHeader(i % 99999, id, "h" + std::to_string(i % 5));
    for (int k = static_cast<int>(rng() % 3); k > 0; --k) log += "body\n";
  }
  TempDir dir;
  const std::string path = dir.Write("forum.log", log);
  for (int maxPosters : {200000, 140000}) {
    SCOPED_TRACE("a table of " + std::to_string(maxPosters));
    Outcome runs[2];
    for (int r = 0; r < 2; ++r) {
      runs[r].engine = MakeEngine();
      runs[r].engine->m_settings = DefaultReportSettings();
      ASSERT_TRUE(runs[r].engine->SetMaxPosters(maxPosters));
      runs[r].engine->SetReadingThreads(r == 0 ? 1 : 2, 1);
      const std::string out = dir.File("r" + std::to_string(r) + ".txt");
      runs[r].result = runs[r].engine->Run(path.c_str(), out.c_str(), nullptr);
      runs[r].report = ReadFileBytes(out);
    }
    ExpectSameRun(runs[0], runs[1]);
    EXPECT_EQ(std::min(maxPosters, kIds), runs[1].engine->m_posterCount);
  }
}

}  // namespace
