// Aliases and exclusions: the file's rules, its faults with their file and
// line, and runs that equal the log with the IDs replaced or the messages
// removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/table/id_aliases.h"
#include "tests/engine_fixture.h"

namespace {

// What Map makes of an ID: the ID booked, or "excluded".
std::string Mapped(const IdAliases& a, const std::string& id8) {
  const char* to = a.Map(id8.c_str());
  return to == nullptr ? "excluded" : std::string(to, 8);
}

TEST(Aliases, TheFileSaysWhichIdStaysAndWhichAreLeftOut) {
  const std::string file =
      "# Taro writes from home and from work\n"
      "TARO0001 = TARO0002 TARO0003   # and from the phone\n"
      "\n"
      "   \t\n"
      "TARO0003=TARO0004\n"                 // a chain: 4 into 3 into 1
      "\"AB 12\" = AB12 \"AB#=\"\"x\"\r\n"  // quotes, blanks, #, =, a quote
      "exclude BOT BOT00002\n"
      "ADMIN = ADMIN2 ADMIN\n"     // the staying ID among its own
      "exclude ADMIN\n"            // excludes ADMIN2 too
      "\"exclude\" = EXCL0002\n";  // an ID called exclude
  IdAliases a;
  std::string error;
  ASSERT_TRUE(a.Parse(file, "aliases.txt", &error)) << error;
  ASSERT_TRUE(a.Finish(&error)) << error;
  EXPECT_EQ("TARO0001", Mapped(a, "TARO0002"));
  EXPECT_EQ("TARO0001", Mapped(a, "TARO0003"));
  EXPECT_EQ("TARO0001", Mapped(a, "TARO0004"));
  EXPECT_EQ("TARO0001", Mapped(a, "TARO0001"));
  EXPECT_EQ("AB 12   ", Mapped(a, "AB12    "));
  EXPECT_EQ("AB 12   ", Mapped(a, "AB#=\"x  "));
  EXPECT_EQ("excluded", Mapped(a, "BOT     "));  // a short ID is padded with blanks
  EXPECT_EQ("BOT0000 ", Mapped(a, "BOT0000 "));
  EXPECT_EQ("excluded", Mapped(a, "BOT00002"));
  EXPECT_EQ("excluded", Mapped(a, "ADMIN   "));
  EXPECT_EQ("excluded", Mapped(a, "ADMIN2  "));
  EXPECT_EQ("exclude ", Mapped(a, "EXCL0002"));
  EXPECT_EQ("exclude ", Mapped(a, "exclude "));
  EXPECT_EQ("OTHER001", Mapped(a, "OTHER001"));
  // The command line's exclusions join the file's.
  IdAliases b;
  ASSERT_TRUE(b.Parse("A = B\nexclude \"exclude\"\n", "x", &error));
  ASSERT_TRUE(b.Exclude("A", &error)) << error;
  ASSERT_TRUE(b.Exclude("C D", &error)) << error;
  ASSERT_TRUE(b.Finish(&error));
  EXPECT_EQ("excluded", Mapped(b, "B       "));
  EXPECT_EQ("excluded", Mapped(b, "C D     "));
  EXPECT_EQ("C       ", Mapped(b, "C       "));
  EXPECT_EQ("excluded", Mapped(b, "exclude "));
}

TEST(Aliases, AFaultNamesTheFileAndTheLine) {
  const std::string kCircle = "the merges run in a circle, each ID merged into the next: ";
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"A = B\nlonely\n", "f.txt:2: expected 'ID = ID ...' or 'exclude ID ...'"},
      {"A B = C\n", "f.txt:1: expected 'ID = ID ...' or 'exclude ID ...'"},
      {"\n\nA =\n", "f.txt:3: no ID after '='"},
      {"= A\n", "f.txt:1: no ID before '='"},
      {"exclude\n", "f.txt:1: no ID after 'exclude'"},
      {"A = B = C\n", "f.txt:1: a second '='"},
      {"A = TOOLONG12\n", "f.txt:1: the ID 'TOOLONG12' is longer than 8 bytes"},
      {"A = \"\"\n", "f.txt:1: an empty ID"},
      {"A = \"B C\n", "f.txt:1: a double quote is not closed"},
      {"A = \"B\"C\n", "f.txt:1: a blank must follow the closing double quote"},
      {"A = B\"C\n", "f.txt:1: a double quote inside an ID: write the whole ID in double quotes"},
      {std::string("A = B\0C\n", 8), "f.txt:1: an ID holds a NUL byte"},
      // Meant as "exclude X", it would book X under an ID named exclude.
      {"A = B\nexclude = X\n",
       "f.txt:2: 'exclude =': to exclude, leave out the '='; for an ID named exclude, write it "
       "in double quotes"},
      {"A = X\n# two IDs\nB = X\n", "f.txt:3: 'X' is merged into 'A' already (f.txt:1)"},
      {"exclude X\nA = X\n",
       "f.txt:2: 'X' is excluded (f.txt:1); exclude the ID it is merged into instead"},
      {"A = X\nexclude X\n", "f.txt:2: 'X' is merged into 'A' (f.txt:1); exclude that ID instead"},
      {"A = B\nB = A\n", "f.txt:2: " + kCircle + "'A', 'B', 'A'"},
      {"A = B\nC = D\nB = C\nD = A\nE = F\n", "f.txt:4: " + kCircle + "'A', 'D', 'C', 'B', 'A'"},
      // Of two circles, the one closed first.
      {"P = Q\nA = B\nB = A\nQ = P\n", "f.txt:3: " + kCircle + "'A', 'B', 'A'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    IdAliases a;
    std::string error;
    const bool ok = a.Parse(c.file, "f.txt", &error) && a.Finish(&error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.message, error);
  }
  IdAliases b;
  std::string error;
  ASSERT_TRUE(b.Parse("A = X\n", "f.txt", &error));
  EXPECT_FALSE(b.Exclude("X", &error));
  EXPECT_EQ("--exclude 'X': 'X' is merged into 'A' (f.txt:1); exclude that ID instead", error);
  EXPECT_FALSE(b.Exclude("123456789", &error));
  EXPECT_EQ("--exclude: the ID '123456789' is longer than 8 bytes", error);
  IdAliases missing;
  EXPECT_FALSE(missing.ReadFile("/nonexistent/aliases.txt", &error));
  EXPECT_EQ("/nonexistent/aliases.txt: the aliases file cannot be opened", error);
}

// A file that could give bytes without end, or more than a forum's rules
// ever need, is refused before it is read whole; one at the limit is
// read.
TEST(Aliases, OnlyARegularFileOfAtMost16MiBIsRead) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string atLimit =
      dir.Write("limit.txt", "A = B\n" + std::string(IdAliases::kMaxFileBytes - 7, ' ') + "\n");
  const std::string overLimit =
      dir.Write("over.txt", std::string(IdAliases::kMaxFileBytes + 1, '\n'));
  struct Case {
    std::string path;
    const char* message;  // null: read
  };
  const Case cases[] = {
      {"/dev/zero", ": the aliases file is not a regular file"},
      {dir.path(), ": the aliases file is not a regular file"},
      {fifo, ": the aliases file is not a regular file"},
      {overLimit, ": the aliases file is larger than 16 MiB"},
      {atLimit, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    IdAliases a;
    std::string error;
    const bool read = a.ReadFile(c.path.c_str(), &error);
    if (c.message == nullptr) {
      EXPECT_TRUE(read) << error;
      ASSERT_TRUE(a.Finish(&error));
      EXPECT_EQ("A       ", Mapped(a, "B       "));
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(c.path + c.message, error);
  }
}

// The rules are read in the logs' encoding and compared once in CP932, so
// an ID matches whatever encoding the file and the logs were saved in; a
// byte-order mark is never part of the first ID.
TEST(Aliases, AreReadInTheLogsEncoding) {
  const std::string taro = "\xE3\x81\x9F\xE3\x82\x8D\xE3\x81\x86";    // たろう
  const std::string hanako = "\xE3\x81\xAF\xE3\x81\xAA\xE3\x81\x93";  // はなこ
  const std::string rules = "TARO0001 = " + taro + " " + hanako + "\nexclude ABC\n";
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    LogEncoding encoding;
    std::string file;
  };
  const Case cases[] = {
      {"UTF-8", LogEncoding::kUtf8, rules},
      {"UTF-8 with a byte-order mark", LogEncoding::kUtf8, bom + rules},
      {"EUC-JP", LogEncoding::kEucJp, ToEucJp(Sjis(rules))},
      {"UTF-8 by auto", LogEncoding::kAuto, rules},
      {"EUC-JP by auto", LogEncoding::kAuto, ToEucJp(Sjis(rules))},
      {"CP932 by auto", LogEncoding::kAuto, Sjis(rules)},
      {"CP932", LogEncoding::kCp932, Sjis(rules)},
      // A byte-order mark says UTF-8 whatever the logs are in.
      {"a byte-order mark with CP932 logs", LogEncoding::kCp932, bom + rules},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdAliases a;
    a.SetEncoding(c.encoding);
    std::string error;
    ASSERT_TRUE(a.Parse(c.file, "a.txt", &error)) << error;
    ASSERT_TRUE(a.Finish(&error)) << error;
    // The headers' IDs, as the logs read in CP932.
    const std::string pad(2, ' ');
    EXPECT_EQ("TARO0001", Mapped(a, Sjis("たろう") + pad));
    EXPECT_EQ("TARO0001", Mapped(a, Sjis("はなこ") + pad));
    EXPECT_EQ("excluded", Mapped(a, "ABC     "));
  }
  // Taken as they are, the UTF-8 bytes of たろ are no ID of the CP932 logs.
  IdAliases asIs;
  std::string error;
  ASSERT_TRUE(asIs.Parse("TARO0001 = " + taro.substr(0, 6) + "\n", "a.txt", &error)) << error;
  ASSERT_TRUE(asIs.Finish(&error));
  EXPECT_EQ(Sjis("たろ    "), Mapped(asIs, Sjis("たろ    ")));
  // A mark alone before an ASCII rule, with CP932 logs: the first ID is
  // TARO0001, not eleven bytes.
  IdAliases marked;
  ASSERT_TRUE(marked.Parse(bom + "TARO0001 = TARO0002\r\n", "m.txt", &error)) << error;
  ASSERT_TRUE(marked.Finish(&error));
  EXPECT_EQ("TARO0001", Mapped(marked, "TARO0002"));

  // The command line's IDs: in UTF-8 or EUC-JP as the logs say; by auto,
  // UTF-8 where they are valid UTF-8 with multi-byte text, else as given.
  struct Arg {
    LogEncoding encoding;
    std::string id;
    std::string excludes;  // the header ID it excludes, CP932
  };
  const Arg args[] = {
      {LogEncoding::kUtf8, hanako, Sjis("はなこ  ")},
      {LogEncoding::kAuto, hanako, Sjis("はなこ  ")},
      {LogEncoding::kEucJp, ToEucJp(Sjis("はなこ")), Sjis("はなこ  ")},
      {LogEncoding::kAuto, Sjis("はなこ"), Sjis("はなこ  ")},
      {LogEncoding::kCp932, Sjis("はなこ"), Sjis("はなこ  ")},
  };
  for (const Arg& arg : args) {
    SCOPED_TRACE(LogEncodingName(arg.encoding));
    IdAliases a;
    a.SetEncoding(arg.encoding);
    ASSERT_TRUE(a.Exclude(arg.id, &error)) << error;
    ASSERT_TRUE(a.Finish(&error));
    EXPECT_EQ("excluded", Mapped(a, arg.excludes));
  }
  // Faults show the ID as written, and its length counts in CP932.
  IdAliases longer;
  longer.SetEncoding(LogEncoding::kUtf8);
  EXPECT_FALSE(longer.Parse("A = " + taro + hanako + "\n", "u.txt", &error));
  EXPECT_EQ("u.txt:1: the ID '" + taro + hanako + "' is longer than 8 bytes", error);
  IdAliases twice;
  twice.SetEncoding(LogEncoding::kUtf8);
  EXPECT_FALSE(twice.Parse("A = " + taro + "\nB = " + taro + "\n", "u.txt", &error));
  EXPECT_EQ("u.txt:2: '" + taro + "' is merged into 'A' already (u.txt:1)", error);
  IdAliases cp932;
  EXPECT_FALSE(cp932.Exclude(taro, &error));
  EXPECT_EQ("--exclude: the ID '" + taro + "' is longer than 8 bytes", error);
}

// After a run, the rules whose IDs no header had: a merged ID, and an
// excluded one that no header had, itself or merged into it. The staying
// ID of a merge need not occur.
TEST(Aliases, TellTheRulesThatMatchedNothing) {
  const std::string file =
      "NEW00001 = OLD00001 TYPO0001   # NEW00001 itself never writes\n"
      "exclude BOT00001 GONE0001\n"
      "exclude NEW00001\n"  // met through OLD00001
      "STAY0001 = MERGED01\n"
      "exclude STAY0001\n"  // neither it nor MERGED01 met
      "ALSO0001 = ALSO0002 ALSO0002\n";
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    std::vector<std::string> unmatched;  // "WHERE ID"
  };
  const Case cases[] = {
      {"no header",
       {},
       {"r.txt:1 OLD00001", "r.txt:1 TYPO0001", "r.txt:2 BOT00001", "r.txt:2 GONE0001",
        "r.txt:3 NEW00001", "r.txt:4 MERGED01", "r.txt:5 STAY0001", "r.txt:6 ALSO0002",
        "--exclude X", "--exclude MAYBE"}},
      {"some met",
       {"OLD00001", "BOT00001", "OTHER001", "X       ", "ALSO0001"},
       {"r.txt:1 TYPO0001", "r.txt:2 GONE0001", "r.txt:4 MERGED01", "r.txt:5 STAY0001",
        "r.txt:6 ALSO0002", "--exclude MAYBE"}},
      {"all met",
       {"OLD00001", "TYPO0001", "BOT00001", "GONE0001", "MERGED01", "ALSO0002", "X       ",
        "MAYBE   "},
       {}},
      {"a staying ID met, not its merged one",
       {"STAY0001", "NEW00001"},
       {"r.txt:1 OLD00001", "r.txt:1 TYPO0001", "r.txt:2 BOT00001", "r.txt:2 GONE0001",
        "r.txt:4 MERGED01", "r.txt:6 ALSO0002", "--exclude X", "--exclude MAYBE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdAliases a;
    std::string error;
    ASSERT_TRUE(a.Parse(file, "r.txt", &error)) << error;
    ASSERT_TRUE(a.Exclude("X", &error));
    ASSERT_TRUE(a.Exclude("MAYBE", &error));
    ASSERT_TRUE(a.Finish(&error)) << error;
    for (const std::string& h : c.headers) {
      std::string id = h;
      id.resize(8, ' ');
      a.Map(id.c_str());
    }
    std::vector<std::string> got;
    for (const IdAliases::Unmatched& u : a.UnmatchedRules()) got.push_back(u.where + " " + u.id);
    EXPECT_EQ(c.unmatched, got);
  }
}

struct Outcome {
  int result = -1;
  std::string report;
  std::unique_ptr<CLogAnalyzer> engine;
};

Outcome RunWith(const TempDir& dir, const std::string& log, const IdAliases* aliases, int threads,
                const std::string* previous) {
  const std::string path = dir.Write(aliases != nullptr ? "aliased.log" : "replaced.log", log);
  std::string prev;
  if (previous != nullptr) prev = dir.Write("previous.txt", *previous);
  Outcome o;
  o.engine = MakeEngine();
  ReportSettings s = DefaultReportSettings();
  s.OutBytes2 = s.OutTimes2 = 1;
  o.engine->m_settings = s;
  o.engine->SetReadingThreads(threads, 1);
  o.engine->SetAliases(aliases);
  const std::string out = dir.File("report.txt");
  o.result = o.engine->Run(path.c_str(), out.c_str(), previous != nullptr ? prev.c_str() : nullptr);
  o.report = dir.Read("report.txt");
  return o;
}

TEST(Aliases, ARunEqualsTheLogWithTheIdsReplacedAndTheExcludedMessagesRemoved) {
  std::mt19937 rng(15);
  // IDs of eight bytes, with blanks, and short ones padded with blanks.
  std::vector<std::string> ids = {"AB 12   ", "ABC     ", "X Y Z 12", "TARO0001",
                                  "TARO0002", "TARO0003", "TARO0004", "BOT00001",
                                  "BOT00002", "ADMIN   ", "ADMIN2  "};
  const std::vector<std::string> named = ids;
  for (int i = 0; i < 3000; ++i) ids.push_back("U" + std::to_string(1000000 + i));
  const std::string file =
      "# the same people\n"
      "TARO0001 = TARO0002 TARO0003\n"
      "TARO0003 = TARO0004\n"
      "\"AB 12\" = ABC \"X Y Z 12\" U1000005 U1000777\n"
      "U1001100 = U1000001 U1000002\n"
      "exclude BOT00001 BOT00002 U1000003\n"
      "ADMIN = ADMIN2\n"
      "exclude ADMIN\n";
  IdAliases aliases;
  std::string error;
  ASSERT_TRUE(aliases.Parse(file, "aliases.txt", &error)) << error;
  ASSERT_TRUE(aliases.Exclude("U1000004", &error)) << error;
  ASSERT_TRUE(aliases.Finish(&error)) << error;
  const std::map<std::string, std::string> merged = {
      {"TARO0002", "TARO0001"}, {"TARO0003", "TARO0001"}, {"TARO0004", "TARO0001"},
      {"ABC     ", "AB 12   "}, {"X Y Z 12", "AB 12   "}, {"U1000005", "AB 12   "},
      {"U1000777", "AB 12   "}, {"U1000001", "U1001100"}, {"U1000002", "U1001100"}};
  const std::vector<std::string> excluded = {"BOT00001", "BOT00002", "U1000003",
                                             "ADMIN   ", "ADMIN2  ", "U1000004"};
  // The IDs each rule acts on, in order, and the IDs whose headers match
  // it: an exclusion of ADMIN is matched by ADMIN2, merged into it.
  struct Rule {
    std::string where;
    std::string id;
    std::vector<std::string> matchedBy;
  };
  const std::vector<Rule> rules = {
      {"aliases.txt:2", "TARO0002", {"TARO0002"}},
      {"aliases.txt:2", "TARO0003", {"TARO0003"}},
      {"aliases.txt:3", "TARO0004", {"TARO0004"}},
      {"aliases.txt:4", "ABC", {"ABC     "}},
      {"aliases.txt:4", "X Y Z 12", {"X Y Z 12"}},
      {"aliases.txt:4", "U1000005", {"U1000005"}},
      {"aliases.txt:4", "U1000777", {"U1000777"}},
      {"aliases.txt:5", "U1000001", {"U1000001"}},
      {"aliases.txt:5", "U1000002", {"U1000002"}},
      {"aliases.txt:6", "BOT00001", {"BOT00001"}},
      {"aliases.txt:6", "BOT00002", {"BOT00002"}},
      {"aliases.txt:6", "U1000003", {"U1000003"}},
      {"aliases.txt:7", "ADMIN2", {"ADMIN2  "}},
      {"aliases.txt:8", "ADMIN", {"ADMIN   ", "ADMIN2  "}},
      {"--exclude", "U1000004", {"U1000004"}},
  };
  // The IDs of every log read with the aliases so far: the rules note
  // what they met over all the runs.
  std::set<std::string> inLogs;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Many more IDs than the table holds, so that parts stop and are read
    // on against the full table, and the named IDs often among them.
    std::vector<LogMessage> messages = RandomMessages(rng, 12000, ids);
    for (LogMessage& m : messages) {
      if (rng() % 8 == 0) m.id = named[rng() % named.size()];
    }
    // The same log written by hand: every merged ID replaced by the one
    // that stays, every message of an excluded ID taken out.
    std::vector<LogMessage> replaced;
    for (LogMessage m : messages) {
      if (std::find(excluded.begin(), excluded.end(), m.id) != excluded.end()) continue;
      auto it = merged.find(m.id);
      if (it != merged.end()) m.id = it->second;
      replaced.push_back(m);
    }
    ASSERT_LT(replaced.size(), messages.size());
    TempDir dir;
    // A previous report to match by the staying IDs: a run of the first
    // messages of the replaced log.
    const std::string* previous = nullptr;
    std::string previousReport;
    if (round >= 3) {
      previousReport =
          RunWith(dir, LogText(std::vector<LogMessage>(replaced.begin(), replaced.begin() + 1500)),
                  nullptr, 1, nullptr)
              .report;
      previous = &previousReport;
    }
    const int threads = 1 + round % 4;
    Outcome want = RunWith(dir, LogText(replaced), nullptr, threads, previous);
    Outcome got = RunWith(dir, LogText(messages), &aliases, threads, previous);
    ASSERT_EQ(1, want.result);
    ASSERT_EQ(1, got.result);
    ExpectSameTable(*want.engine, *got.engine);
    EXPECT_EQ(WithoutVersionLine(want.report), WithoutVersionLine(got.report));
    EXPECT_EQ(static_cast<int64_t>(messages.size() - replaced.size()),
              got.engine->m_excludedMessages);
    // The summary tells the excluded messages, and only in a run with
    // aliases; the excluded are no dropped posters.
    EXPECT_TRUE(got.engine->m_summary.aliasesGiven);
    EXPECT_EQ(got.engine->m_excludedMessages, got.engine->m_summary.messagesExcluded);
    EXPECT_FALSE(want.engine->m_summary.aliasesGiven);
    EXPECT_EQ(want.engine->m_summary.messagesDropped, got.engine->m_summary.messagesDropped);
    // The rules that no header matched, though the headers were mapped in
    // parts on several threads; most rounds miss a few of the rare IDs.
    for (const LogMessage& m : messages) inLogs.insert(m.id);
    std::vector<std::string> expected, unmatched;
    for (const Rule& r : rules) {
      bool met = false;
      for (const std::string& id : r.matchedBy) met = met || inLogs.count(id) > 0;
      if (!met) expected.push_back(r.where + " " + r.id);
    }
    for (const IdAliases::Unmatched& u : aliases.UnmatchedRules())
      unmatched.push_back(u.where + " " + u.id);
    EXPECT_EQ(expected, unmatched);
    if (round == 0) {
      EXPECT_FALSE(expected.empty());
    }
  }
}

}  // namespace
