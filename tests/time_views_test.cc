// The time views of whole runs: the headers' dates read through the
// reading, in one stream and in parts; --since and --until against a
// ranking of the same messages cut out by hand; each period's ranking
// against the ranking of a log of its messages alone; and every time
// figure of the summary and the exports against counts made here, with
// the C library's calendar rather than the engine's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/table/id_aliases.h"
#include "tests/engine_fixture.h"
#include "tests/support/export_checks.h"

namespace {

using export_checks::Json;
using export_checks::Records;

// ---- A log whose headers carry dates ----------------------------------------

// One message of a generated log and the date its header carries, if any.
struct Dated {
  std::string id;
  std::string body;
  bool hp = false;
  bool dated = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // How the header is written: the bytes after the handle field of a
  // numbered header, or the 14 between an HP header's brackets.
  std::string dateText;
};

std::string Format(const char* format, int a, int b, int c) {
  char text[32];
  snprintf(text, sizeof text, format, a, b, c);
  return text;
}

std::string Iso(const Dated& m) {
  return Format("%04d-%02d-%02d", m.year, m.month, m.day) + "T" +
         Format("%02d:%02d:%02d", m.hour, m.minute, m.second);
}
std::string DayOf(const Dated& m) { return Iso(m).substr(0, 10); }
std::string MonthOf(const Dated& m) { return Iso(m).substr(0, 7); }

// The time as the C library counts it, seconds from 1970 on a clock
// without zones.
std::time_t Seconds(const Dated& m) {
  std::tm t{};
  t.tm_year = m.year - 1900;
  t.tm_mon = m.month - 1;
  t.tm_mday = m.day;
  t.tm_hour = m.hour;
  t.tm_min = m.minute;
  t.tm_sec = m.second;
  return timegm(&t);
}
std::tm Civil(const Dated& m) {
  const std::time_t s = Seconds(m);
  std::tm t{};
  gmtime_r(&s, &t);
  return t;
}
int MondayFirst(const Dated& m) { return (Civil(m).tm_wday + 6) % 7; }
std::string IsoWeekOf(const Dated& m) {
  const std::tm t = Civil(m);
  char text[16];
  strftime(text, sizeof text, "%G-W%V", &t);
  return text;
}

std::string HandleOf(const std::string& id) { return "n" + id.substr(id.size() - 3); }

std::string Header(const Dated& m, int number) {
  if (m.hp) {
    char n[8];
    snprintf(n, sizeof n, "%03d", number % 1000);
    return std::string(n) + "  [" + m.dateText + "]  " + m.id + "      " + HandleOf(m.id) +
           ":title\n";
  }
  std::string handle = HandleOf(m.id);
  handle.resize(16, ' ');
  char numbers[16];
  snprintf(numbers, sizeof numbers, "%05d/%05d ", number % 100000, (number + 7) % 100000);
  // The two lines a numbered header takes with it hold dates too, which
  // are not the header's.
  return std::string(numbers) + m.id + "  " + handle + m.dateText + "\n" +
         Sjis("  件名  25/12/24 12:00") + "\n\n";
}

std::string LogOf(const std::vector<Dated>& messages) {
  std::string log;
  int number = 1;
  for (const Dated& m : messages) log += Header(m, number++) + m.body;
  return log;
}

// Gives `m` the date `t` (seconds from 1970) and a writing of it that the
// header's layout takes; seconds only where the writing has them.
void SetDate(std::mt19937& rng, std::time_t t, Dated* m) {
  std::tm c{};
  gmtime_r(&t, &c);
  m->dated = true;
  m->year = c.tm_year + 1900;
  m->month = c.tm_mon + 1;
  m->day = c.tm_mday;
  m->hour = c.tm_hour;
  m->minute = c.tm_min;
  m->second = 0;
  const int yy = m->year % 100;
  const std::string hm = Format("%02d:%02d", m->hour, m->minute, 0);
  if (m->hp) {
    static const char* const kForms[] = {"%02d/%02d/%02d", "%02d-%02d-%02d", "%02d.%02d.%02d"};
    const auto f = rng() % 3;
    m->dateText = Format(kForms[f], yy, m->month, m->day) + (rng() % 4 == 0 ? "T" : " ") + hm;
    return;
  }
  switch (rng() % 4) {
    case 0: m->dateText = " " + Format("%02d/%02d/%02d", yy, m->month, m->day) + " " + hm; break;
    case 1:
      m->second = c.tm_sec;
      m->dateText = " " + Format("%04d-%02d-%02d", m->year, m->month, m->day) + "T" + hm +
                    Format(":%02d", m->second, 0, 0);
      break;
    case 2: m->dateText = Format("%02d.%02d.%02d", yy, m->month, m->day) + " " + hm; break;
    default:
      m->dateText =
          "  at " + Format("%04d/%02d/%02d", m->year, m->month, m->day) + " " + hm + " (edited)";
  }
}

// Headers that carry no date the reading may take: none at all, one that
// does not exist, one cut by the HP header's bracket.
void SetNoDate(std::mt19937& rng, Dated* m) {
  m->dated = false;
  if (m->hp) {
    static const char* const kRooms[] = {"              ", "25/02/30 10:00", " 25/12/01 10:0",
                                         "25/12/01 24:00"};
    m->dateText = kRooms[rng() % 4];
  } else {
    static const char* const kTails[] = {" no date", " 25/13/01 10:00", " 2025/12/01",
                                         " 25/12/01 10:00:60"};
    m->dateText = kTails[rng() % 4];
  }
}

// `count` messages of posters drawn from `ids`, from late November 2025
// to past New Year, mostly in time order but now and then a few days
// back; one in twelve without a date, and two at the ends of the
// two-digit years' window.
std::vector<Dated> DatedMessages(std::mt19937& rng, int count,
                                 const std::vector<std::string>& ids) {
  static const char* const kBodies[] = {"",
                                        "x\n",
                                        "ab\ncd\n\n",
                                        "hello world\n\n",
                                        "\n",
                                        "1234567\n89\n",
                                        "a line longer than one chunk of eighty bytes, so that it "
                                        "is read in two chunks and counts twice\n"};
  std::vector<Dated> messages;
  std::time_t t = 1763856000;  // 2025-11-23T00:00:00
  for (int i = 0; i < count; ++i) {
    Dated m;
    m.id = ids[rng() % ids.size()];
    m.hp = rng() % 3 == 0;
    m.body = kBodies[rng() % 7];
    if (rng() % 40 == 0) m.body += std::string(1500 + rng() % 3000, 'w') + "\n";
    t += static_cast<std::time_t>(rng() % 4000);
    const std::time_t when = rng() % 25 == 0 ? t - static_cast<std::time_t>(rng() % 400000) : t;
    if (rng() % 12 == 0) {
      SetNoDate(rng, &m);
    } else {
      SetDate(rng, when, &m);
    }
    messages.push_back(m);
  }
  // 1970-01-01T00:00 and 2069-12-31T23:59, as two-digit years.
  for (int k = 0; k < 2; ++k) {
    Dated& m = messages[static_cast<size_t>(count / 3 + k * count / 3)];
    m.hp = true;
    SetDate(rng, k == 0 ? 0 : 3155759940, &m);
    m.dateText = k == 0 ? "70/01/01 00:00" : "69/12/31 23:59";
  }
  return messages;
}

std::vector<std::string> Ids(int n) {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) ids.push_back(Format("ID%06d", i, 0, 0));
  return ids;
}

// ---- Runs ---------------------------------------------------------------------

ReportSettings Counts() {
  ReportSettings s = DefaultReportSettings();
  s.OutLines1 = 1;
  return s;
}

struct How {
  ExportFormat format = ExportFormat::kJson;
  TimeRequest time;
  int threads = 1;
  int maxPosters = 0;
  const IdAliases* aliases = nullptr;
  LogEncoding encoding = LogEncoding::kCp932;
  ReportSettings settings = Counts();
  ExportOptions options;
  std::string previous;  // a previous report to compare with
  std::time_t reportTime = 0;
};

struct TimedRun {
  int result = -1;
  std::string output;
  std::unique_ptr<CLogAnalyzer> engine;
};

TimedRun RunLogs(const std::vector<std::string>& paths, const std::string& out, const How& how) {
  TimedRun r;
  r.engine = MakeEngine();
  r.engine->m_settings = how.settings;
  r.engine->SetExportFormat(how.format);
  r.engine->SetTimeRequest(how.time);
  r.engine->SetReadingThreads(how.threads, 1);
  r.engine->SetLogEncoding(how.encoding);
  r.engine->SetExportOptions(how.options);
  r.engine->m_reportTime = how.reportTime;
  if (how.maxPosters > 0) {
    EXPECT_TRUE(r.engine->SetMaxPosters(how.maxPosters));
  }
  if (how.aliases != nullptr) r.engine->SetAliases(how.aliases);
  std::vector<const char*> names;
  for (const std::string& p : paths) names.push_back(p.c_str());
  r.result = r.engine->RunLogs(names.data(), static_cast<int>(names.size()), out.c_str(),
                               how.previous.empty() ? nullptr : how.previous.c_str());
  r.output = ReadFileBytes(out);
  return r;
}

TimedRun RunLog(const std::string& path, const std::string& out, const How& how) {
  return RunLogs({path}, out, how);
}

Json ReadJsonOrFail(const std::string& text) {
  Json root;
  std::string why;
  EXPECT_TRUE(export_checks::ReadJson(text, &root, &why)) << why;
  return root;
}

Records ReadDelimited(std::string text, bool tsv) {
  EXPECT_TRUE(export_checks::TakeByteOrderMark(&text));
  Records records;
  std::string why;
  EXPECT_TRUE(tsv ? export_checks::ReadTsv(text, &records, &why)
                  : export_checks::ReadCsv(text, &records, &why))
      << why;
  return records;
}

const Json& Member(const Json& object, const std::string& key) {
  static const Json kMissing;
  const Json* v = object.Get(key);
  EXPECT_NE(nullptr, v) << "no member " << key;
  return v != nullptr ? *v : kMissing;
}

// ---- What the tests expect --------------------------------------------------

// One poster in a ranking, as a run over a log of its messages alone
// ranks it.
struct Ranked {
  std::string id;
  int32_t messages, bytes, lines;
  bool operator==(const Ranked& o) const {
    return id == o.id && messages == o.messages && bytes == o.bytes && lines == o.lines;
  }
};
std::ostream& operator<<(std::ostream& os, const Ranked& r) {
  return os << r.id << " " << r.messages << "/" << r.bytes << "/" << r.lines;
}

// The ranking of a log that holds `messages` alone: the engine's own
// ranking of the whole run, which each period must repeat.
std::vector<Ranked> RankingOf(const std::vector<Dated>& messages, const TempDir& dir) {
  const std::string path = dir.Write("cut.log", LogOf(messages));
  How how;
  how.format = ExportFormat::kText;
  TimedRun r = RunLog(path, dir.File("cut.txt"), how);
  EXPECT_EQ(1, r.result);
  std::vector<Ranked> ranked;
  for (int i = 0; i < r.engine->m_posterCount; ++i) {
    const PosterRecord& p = r.engine->m_posters[i];
    ranked.push_back({p.id, p.times, p.bytes, p.lines});
  }
  return ranked;
}

using PeriodOf = std::string (*)(const Dated&);

// Each period's messages in log order, by the period's name.
std::map<std::string, std::vector<Dated>> ByPeriod(const std::vector<Dated>& messages,
                                                   PeriodOf period) {
  std::map<std::string, std::vector<Dated>> periods;
  for (const Dated& m : messages) {
    if (m.dated) periods[period(m)].push_back(m);
  }
  return periods;
}

struct PosterTimesSeen {
  std::string first, last;
  std::set<std::string> days;
};

std::map<std::string, PosterTimesSeen> TimesByPoster(const std::vector<Dated>& messages) {
  std::map<std::string, PosterTimesSeen> seen;
  for (const Dated& m : messages) {
    PosterTimesSeen& p = seen[m.id];
    if (!m.dated) continue;
    const std::string t = Iso(m);
    if (p.first.empty() || t < p.first) p.first = t;
    if (p.last.empty() || p.last < t) p.last = t;
    p.days.insert(DayOf(m));
  }
  return seen;
}

std::string NumberText(int64_t n) { return std::to_string(n); }

// ---- The exports against the log ---------------------------------------------

// A JSON export of every message of `messages`, read with one kind of
// period, against counts made here.
void ExpectJsonTimes(const std::vector<Dated>& messages, const Json& root, PeriodOf period,
                     const TempDir& dir) {
  int64_t dated = 0, undated = 0;
  std::string first, last;
  std::vector<int64_t> byHour(24), byWeekday(7);
  std::map<std::string, int64_t> byDay, byMonth;
  for (const Dated& m : messages) {
    if (!m.dated) {
      ++undated;
      continue;
    }
    ++dated;
    const std::string t = Iso(m);
    if (first.empty() || t < first) first = t;
    if (last.empty() || last < t) last = t;
    ++byHour[static_cast<size_t>(m.hour)];
    ++byWeekday[static_cast<size_t>(MondayFirst(m))];
    ++byDay[DayOf(m)];
    ++byMonth[MonthOf(m)];
  }

  const Json& summary = Member(root, "summary");
  EXPECT_EQ(NumberText(dated), Member(summary, "messages_dated").text);
  EXPECT_EQ(NumberText(undated), Member(summary, "messages_undated").text);
  EXPECT_EQ(first, Member(summary, "first_message").text);
  EXPECT_EQ(last, Member(summary, "last_message").text);
  std::tm f{}, l{};
  strptime(first.c_str(), "%Y-%m-%dT%H:%M:%S", &f);
  strptime(last.c_str(), "%Y-%m-%dT%H:%M:%S", &l);
  f.tm_hour = f.tm_min = f.tm_sec = l.tm_hour = l.tm_min = l.tm_sec = 0;
  EXPECT_EQ(NumberText((timegm(&l) - timegm(&f)) / 86400 + 1),
            Member(summary, "days_covered").text);
  EXPECT_EQ(NumberText(static_cast<int64_t>(byDay.size())),
            Member(summary, "days_with_messages").text);

  const Json& time = Member(root, "time");
  ASSERT_EQ(Json::kObject, time.type);
  EXPECT_EQ(first, Member(time, "first").text);
  EXPECT_EQ(last, Member(time, "last").text);
  EXPECT_EQ(NumberText(dated), Member(time, "dated").text);
  EXPECT_EQ(NumberText(undated), Member(time, "undated").text);
  auto counts = [](const Json& array) {
    std::vector<int64_t> v;
    for (const Json& n : array.items) v.push_back(std::stoll(n.text));
    return v;
  };
  EXPECT_EQ(byHour, counts(Member(time, "by_hour")));
  EXPECT_EQ(byWeekday, counts(Member(time, "by_weekday")));
  auto named = [](const Json& object) {
    std::map<std::string, int64_t> m;
    std::string before;
    for (const auto& member : object.members) {
      EXPECT_LT(before, member.first) << "not in time order";
      before = member.first;
      m[member.first] = std::stoll(member.second.text);
    }
    return m;
  };
  EXPECT_EQ(byDay, named(Member(time, "by_day")));
  EXPECT_EQ(byMonth, named(Member(time, "by_month")));

  // Each poster's first and last message and days with one.
  const std::map<std::string, PosterTimesSeen> posters = TimesByPoster(messages);
  const Json& rows = Member(root, "posters");
  EXPECT_EQ(posters.size(), rows.items.size());
  for (const Json& p : rows.items) {
    const std::string id = Member(p, "id").text;
    SCOPED_TRACE(id);
    ASSERT_EQ(1u, posters.count(id));
    const PosterTimesSeen& seen = posters.at(id);
    for (const char* key : {"first", "last"}) {
      const Json& v = Member(p, key);
      const std::string& expected = std::string(key) == "first" ? seen.first : seen.last;
      if (expected.empty()) {
        EXPECT_EQ(Json::kNull, v.type);
      } else {
        EXPECT_EQ(expected, v.text);
      }
    }
    EXPECT_EQ(NumberText(static_cast<int64_t>(seen.days.size())), Member(p, "active_days").text);
  }

  // Each period ranked as a log of its messages alone is.
  const auto periods = ByPeriod(messages, period);
  const Json& got = Member(root, "periods");
  ASSERT_EQ(periods.size(), got.items.size());
  size_t k = 0;
  for (const auto& p : periods) {
    const Json& g = got.items[k++];
    SCOPED_TRACE(p.first);
    EXPECT_EQ(p.first, Member(g, "period").text);
    const std::vector<Ranked> expected = RankingOf(p.second, dir);
    std::vector<Ranked> ranked;
    int rank = 0;
    int64_t totals[3] = {0, 0, 0};
    for (const Json& r : Member(g, "posters").items) {
      EXPECT_EQ(NumberText(++rank), Member(r, "rank").text);
      const std::string id = Member(r, "id").text;
      EXPECT_EQ(HandleOf(id), Member(r, "handle").text);
      ranked.push_back({id, std::stoi(Member(r, "messages").text),
                        std::stoi(Member(r, "bytes").text), std::stoi(Member(r, "lines").text)});
      totals[0] += ranked.back().messages;
      totals[1] += ranked.back().bytes;
      totals[2] += ranked.back().lines;
    }
    EXPECT_EQ(expected, ranked);
    const Json& t = Member(g, "totals");
    EXPECT_EQ(NumberText(static_cast<int64_t>(ranked.size())), Member(t, "posters").text);
    EXPECT_EQ(NumberText(totals[0]), Member(t, "messages").text);
    EXPECT_EQ(NumberText(totals[1]), Member(t, "bytes").text);
    EXPECT_EQ(NumberText(totals[2]), Member(t, "lines").text);
  }
}

// A CSV or TSV export of the same run: every row ends in the poster's
// times, or the run's in the totals row, and the periods' rows follow
// with their names, each ranked as its messages alone are.
void ExpectDelimitedTimes(const std::vector<Dated>& messages, const Records& records,
                          PeriodOf period, const TempDir& dir) {
  ASSERT_GE(records.size(), 2u);
  const std::vector<std::string>& header = records[0];
  const std::vector<std::string> expectedHeader = {
      "period", "rank",  "id",    "handle", "messages",   "bytes", "bytes_per_message",
      "lines",  "share", "first", "last",   "active_days"};
  ASSERT_EQ(expectedHeader, header);
  const std::map<std::string, PosterTimesSeen> posters = TimesByPoster(messages);
  std::set<std::string> days;
  std::string first, last;
  for (const auto& p : posters) {
    days.insert(p.second.days.begin(), p.second.days.end());
    if (!p.second.first.empty() && (first.empty() || p.second.first < first))
      first = p.second.first;
    if (p.second.last > last) last = p.second.last;
  }
  size_t i = 1;
  for (; i < records.size() && records[i][0].empty(); ++i) {
    const std::vector<std::string>& r = records[i];
    if (r[3] == "total") {
      EXPECT_EQ(first, r[9]);
      EXPECT_EQ(last, r[10]);
      EXPECT_EQ(NumberText(static_cast<int64_t>(days.size())), r[11]);
      continue;
    }
    ASSERT_EQ(1u, posters.count(r[2])) << r[2];
    const PosterTimesSeen& seen = posters.at(r[2]);
    EXPECT_EQ(seen.first, r[9]) << r[2];
    EXPECT_EQ(seen.last, r[10]) << r[2];
    EXPECT_EQ(NumberText(static_cast<int64_t>(seen.days.size())), r[11]) << r[2];
  }
  EXPECT_EQ(posters.size() + 2, i) << "the whole run's rows and its totals";
  for (const auto& p : ByPeriod(messages, period)) {
    SCOPED_TRACE(p.first);
    const std::vector<Ranked> expected = RankingOf(p.second, dir);
    std::vector<Ranked> ranked;
    int64_t sums[3] = {0, 0, 0};
    for (; i < records.size() && records[i][0] == p.first && records[i][3] != "total"; ++i) {
      const std::vector<std::string>& r = records[i];
      EXPECT_EQ(NumberText(static_cast<int64_t>(ranked.size()) + 1), r[1]);
      ranked.push_back({r[2], std::stoi(r[4]), std::stoi(r[5]), std::stoi(r[7])});
      sums[0] += ranked.back().messages;
      sums[1] += ranked.back().bytes;
      sums[2] += ranked.back().lines;
      EXPECT_EQ("", r[9] + r[10] + r[11]);
    }
    EXPECT_EQ(expected, ranked);
    ASSERT_LT(i, records.size());
    const std::vector<std::string>& totals = records[i++];
    EXPECT_EQ(p.first, totals[0]);
    EXPECT_EQ("total", totals[3]);
    EXPECT_EQ((std::vector<std::string>{NumberText(static_cast<int64_t>(ranked.size())),
                                        NumberText(sums[0]), NumberText(sums[1]),
                                        NumberText(sums[2]), "100.0"}),
              (std::vector<std::string>{totals[1], totals[4], totals[5], totals[7], totals[8]}));
  }
  EXPECT_EQ(records.size(), i) << "rows after the last period";
}

TEST(TimeViews, EveryExportAgainstTheLog) {
  std::mt19937 rng(20251123);
  const std::vector<Dated> messages = DatedMessages(rng, 2500, Ids(40));
  TempDir dir;
  const std::string log = dir.Write("forum.log", LogOf(messages));
  struct Kind {
    const char* name;
    PeriodKind kind;
    PeriodOf period;
  };
  const Kind kinds[] = {{"month", kPeriodMonth, MonthOf},
                        {"week", kPeriodWeek, IsoWeekOf},
                        {"day", kPeriodDay, DayOf}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    How how;
    how.time.periods = k.kind;
    TimedRun json = RunLog(log, dir.File("r.json"), how);
    ASSERT_EQ(1, json.result);
    ExpectJsonTimes(messages, ReadJsonOrFail(json.output), k.period, dir);
    for (ExportFormat f : {ExportFormat::kCsv, ExportFormat::kTsv}) {
      how.format = f;
      TimedRun delimited = RunLog(log, dir.File("r.csv"), how);
      ASSERT_EQ(1, delimited.result);
      ExpectDelimitedTimes(messages, ReadDelimited(delimited.output, f == ExportFormat::kTsv),
                           k.period, dir);
    }
  }
}

// ---- A period of the log -------------------------------------------------------

// Whether the time of `m` lies within the bounds, each a prefix of the
// ISO writing: a fixed-width writing orders as its times do, and a bound
// stands for every time it is the prefix of.
bool InPeriod(const Dated& m, const std::string& since, const std::string& until) {
  const std::string t = Iso(m);
  return m.dated && (since.empty() || t.substr(0, since.size()) >= since) &&
         (until.empty() || t.substr(0, until.size()) <= until);
}

TEST(TimeViews, APeriodRanksTheMessagesCutOutByHand) {
  std::mt19937 rng(7);
  const std::vector<Dated> messages = DatedMessages(rng, 1500, Ids(25));
  TempDir dir;
  const std::string log = dir.Write("forum.log", LogOf(messages));
  IdAliases excluding;
  std::string error;
  ASSERT_TRUE(excluding.Exclude("ID000003", &error) && excluding.Finish(&error)) << error;
  struct Case {
    std::string since, until;
    bool exclude;
  };
  const Case cases[] = {
      {"2025-12", "2025-12", false},
      {"2025-12-24", "", false},
      {"", "2026-01-01", false},
      {"2025-12-24T08:00", "2025-12-31T23:59", false},
      {"2025-12-24T08:00:30", "2025-12-24T20:00:00", false},
      {"2025-12-01", "2025-12-31", true},
      {"1970-01-01", "1970-01-01", false},
      {"2030-01", "2030-12", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since + " to " + c.until + (c.exclude ? ", an ID excluded" : ""));
    How how;
    how.format = ExportFormat::kText;
    how.time.views = true;
    std::string why;
    how.time.since = !c.since.empty();
    how.time.until = !c.until.empty();
    if (how.time.since) {
      ASSERT_TRUE(ParseBound("--since", c.since.c_str(), BoundEnd::kStart, &how.time.from, &why));
    }
    if (how.time.until) {
      ASSERT_TRUE(ParseBound("--until", c.until.c_str(), BoundEnd::kEnd, &how.time.to, &why));
    }
    if (c.exclude) how.aliases = &excluding;
    std::vector<Dated> cut;
    int64_t outside = 0, undated = 0;
    for (const Dated& m : messages) {
      if (c.exclude && m.id == "ID000003") continue;
      if (InPeriod(m, c.since, c.until)) {
        cut.push_back(m);
      } else {
        ++(m.dated ? outside : undated);
      }
    }
    const std::string cutLog = dir.Write("cut.log", LogOf(cut));
    How plain;
    plain.format = ExportFormat::kText;
    const TimedRun expected = RunLog(cutLog, dir.File("cut.txt"), plain);
    ASSERT_EQ(1, expected.result);
    for (int threads : {1, 8}) {
      SCOPED_TRACE(threads);
      how.threads = threads;
      const TimedRun r = RunLog(log, dir.File("r.txt"), how);
      ASSERT_EQ(1, r.result);
      EXPECT_EQ(WithoutVersionLine(expected.output), WithoutVersionLine(r.output));
      const RunSummary& s = r.engine->m_summary;
      EXPECT_TRUE(s.periodGiven);
      EXPECT_EQ(outside, s.messagesOutsidePeriod);
      EXPECT_EQ(undated, s.messagesUndatedPassedOver);
      EXPECT_EQ(static_cast<int64_t>(cut.size()), s.messagesDated);
      EXPECT_EQ(0, s.messagesUndated);
      EXPECT_EQ(c.exclude ? static_cast<int64_t>(
                                std::count_if(messages.begin(), messages.end(),
                                              [](const Dated& m) { return m.id == "ID000003"; }))
                          : 0,
                s.messagesExcluded);
      EXPECT_EQ(static_cast<int64_t>(messages.size()), s.Messages());
    }
  }
}

// The text report is the same with the time views as without them: only
// a period changes it.
TEST(TimeViews, TheTextReportIsUnchangedByTheViews) {
  std::mt19937 rng(11);
  TempDir dir;
  const std::string log = dir.Write("forum.log", LogOf(DatedMessages(rng, 800, Ids(30))));
  How plain;
  plain.format = ExportFormat::kText;
  const TimedRun expected = RunLog(log, dir.File("a.txt"), plain);
  ASSERT_EQ(1, expected.result);
  EXPECT_EQ(nullptr, expected.engine->Times());
  for (unsigned periods : {0u, unsigned{kPeriodDay}, unsigned{kPeriodWeek | kPeriodMonth}}) {
    How how = plain;
    how.time.views = true;
    how.time.periods = periods;
    const TimedRun r = RunLog(log, dir.File("a.txt"), how);
    ASSERT_EQ(1, r.result);
    EXPECT_NE(nullptr, r.engine->Times());
    EXPECT_EQ(expected.output, r.output);
  }
}

// ---- In parts, as in one stream --------------------------------------------------

// The messages of `pool` IDs, of which only the first `early` write in the
// first half of the log: a small table is full well into it, and the
// parts after that drop posters.
std::vector<Dated> LateNewcomers(std::mt19937& rng, int count, int early, int pool) {
  const std::vector<std::string> ids = Ids(pool);
  const std::vector<std::string> first(ids.begin(), ids.begin() + early);
  std::vector<Dated> a = DatedMessages(rng, count / 2, first);
  const std::vector<Dated> b = DatedMessages(rng, count - count / 2, ids);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Ten posters who write every other message, the messages between them
// each of an ID of its own: a part's tally stops right after a message of
// one of the ten, who are in the table.
std::vector<Dated> EveryOtherNew(std::mt19937& rng, int count) {
  std::vector<Dated> messages = DatedMessages(rng, count, Ids(10));
  for (size_t i = 1; i < messages.size(); i += 2)
    messages[i].id = Format("N%07d", static_cast<int>(i), 0, 0);
  return messages;
}

// The messages but those dated at the ends of the two-digit years'
// window, which make a log span a century.
std::vector<Dated> WithinTheCentury(const std::vector<Dated>& messages) {
  std::vector<Dated> kept;
  for (const Dated& m : messages)
    if (!m.dated || (m.year > 2000 && m.year < 2060)) kept.push_back(m);
  return kept;
}

TEST(TimeViews, PartsGiveWhatOneStreamGives) {
  std::mt19937 rng(5);
  TempDir dir;
  IdAliases aliases;
  std::string error;
  ASSERT_TRUE(aliases.Parse("ID000001 = ID000002\nexclude ID000004\n", "aliases", &error) &&
              aliases.Finish(&error))
      << error;
  struct Case {
    const char* name;
    std::vector<Dated> messages;
    int maxPosters;
    bool aliased;
    bool bounded;
    unsigned periods;
    LogEncoding encoding;
    int logs;  // the messages cut into this many logs
  };
  const Case cases[] = {
      {"room for every poster", DatedMessages(rng, 4000, Ids(60)), 0, false, false, kPeriodMonth,
       LogEncoding::kCp932, 1},
      // The days each poster's chart is drawn by, kept in every part.
      {"some seventy days, a full table", WithinTheCentury(LateNewcomers(rng, 4000, 20, 300)), 40,
       false, false, kPeriodWeek, LogEncoding::kCp932, 1},
      {"a table that fills in the log's middle", LateNewcomers(rng, 4000, 20, 300), 40, false,
       false, kPeriodWeek, LogEncoding::kCp932, 1},
      {"a table far too small: the tallies stop", DatedMessages(rng, 4000, Ids(900)), 12, false,
       false, kPeriodDay, LogEncoding::kCp932, 1},
      {"the tallies stop after a message of a poster in the table", EveryOtherNew(rng, 4000), 30,
       false, false, kPeriodMonth, LogEncoding::kCp932, 1},
      {"aliases and a period", DatedMessages(rng, 4000, Ids(50)), 0, true, true, kPeriodMonth,
       LogEncoding::kCp932, 1},
      {"a full table, a period and aliases", LateNewcomers(rng, 4000, 10, 400), 25, true, true,
       kPeriodMonth, LogEncoding::kCp932, 1},
      {"converted from UTF-8, a full table", LateNewcomers(rng, 4000, 15, 200), 30, false, false,
       kPeriodMonth, LogEncoding::kUtf8, 1},
      // More parts than one batch holds: the later batches are read against
      // the full table from their start.
      {"six logs, the table full in the first", LateNewcomers(rng, 9000, 8, 500), 16, false, false,
       kPeriodMonth, LogEncoding::kCp932, 6},
      {"six logs converted, a period", LateNewcomers(rng, 9000, 8, 500), 16, true, true,
       kPeriodWeek, LogEncoding::kUtf8, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> logs;
    const size_t per = c.messages.size() / static_cast<size_t>(c.logs);
    for (int k = 0; k < c.logs; ++k) {
      const auto from =
          c.messages.begin() + static_cast<std::ptrdiff_t>(per * static_cast<size_t>(k));
      const auto to = k + 1 == c.logs ? c.messages.end() : from + static_cast<std::ptrdiff_t>(per);
      std::string text = LogOf(std::vector<Dated>(from, to));
      if (c.encoding == LogEncoding::kUtf8) text = ToUtf8(text);
      logs.push_back(dir.Write("forum" + std::to_string(k) + ".log", text));
    }
    How how;
    how.time.periods = c.periods;
    how.maxPosters = c.maxPosters;
    how.aliases = c.aliased ? &aliases : nullptr;
    how.encoding = c.encoding;
    if (c.bounded) {
      how.time.since = how.time.until = true;
      std::string why;
      ASSERT_TRUE(ParseBound("--since", "2025-12-10", BoundEnd::kStart, &how.time.from, &why));
      ASSERT_TRUE(ParseBound("--until", "2026-01-20", BoundEnd::kEnd, &how.time.to, &why));
    }
    // JSON, and the page, whose tally keeps every poster's days or months.
    for (ExportFormat format : {ExportFormat::kJson, ExportFormat::kHtml}) {
      how.format = format;
      how.threads = 1;
      const TimedRun one = RunLogs(logs, dir.File("one.out"), how);
      ASSERT_EQ(1, one.result);
      // The time views are there to compare.
      if (format == ExportFormat::kJson) {
        const Json root = ReadJsonOrFail(one.output);
        ASSERT_EQ(Json::kObject, Member(root, "time").type);
      } else {
        ASSERT_NE(std::string::npos, one.output.find("<svg class=\"spark\""));
      }
      if (c.maxPosters > 0) {
        EXPECT_GT(one.engine->m_summary.postersDropped, 0) << "the table never filled";
      }
      for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        how.threads = threads;
        const TimedRun parts = RunLogs(logs, dir.File("parts.out"), how);
        ASSERT_EQ(1, parts.result);
        EXPECT_EQ(one.output, parts.output);
      }
    }
  }
}

// Several logs, read in the order given, have the views of the one log
// they were cut from at the starts of its messages, in one stream and in
// parts.
TEST(TimeViews, SeveralLogsAsTheOneTheyWereCutFrom) {
  std::mt19937 rng(3);
  const std::vector<Dated> messages = DatedMessages(rng, 3000, Ids(45));
  TempDir dir;
  How how;
  how.time.periods = kPeriodMonth;
  const TimedRun whole = RunLog(dir.Write("whole.log", LogOf(messages)), dir.File("w.json"), how);
  ASSERT_EQ(1, whole.result);
  const Json expected = ReadJsonOrFail(whole.output);
  std::vector<std::string> paths;
  const size_t cuts[] = {0, 700, 701, 2200, messages.size()};
  for (size_t k = 0; k + 1 < sizeof cuts / sizeof cuts[0]; ++k) {
    const std::vector<Dated> piece(messages.begin() + static_cast<std::ptrdiff_t>(cuts[k]),
                                   messages.begin() + static_cast<std::ptrdiff_t>(cuts[k + 1]));
    // Each piece numbers its messages from 1, as a log of its own does.
    paths.push_back(dir.Write("piece" + std::to_string(k) + ".log", LogOf(piece)));
  }
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    how.threads = threads;
    const TimedRun several = RunLogs(paths, dir.File("s.json"), how);
    ASSERT_EQ(1, several.result);
    const Json got = ReadJsonOrFail(several.output);
    for (const char* key : {"posters", "totals", "time", "periods"}) {
      SCOPED_TRACE(key);
      std::string a, b, why;
      // Compared as the strict reader gives them back, member by member.
      const Json& x = Member(expected, key);
      const Json& y = Member(got, key);
      std::function<void(const Json&, const Json&)> same = [&](const Json& p, const Json& q) {
        ASSERT_EQ(p.type, q.type);
        EXPECT_EQ(p.text, q.text);
        ASSERT_EQ(p.items.size(), q.items.size());
        for (size_t i = 0; i < p.items.size(); ++i) same(p.items[i], q.items[i]);
        ASSERT_EQ(p.members.size(), q.members.size());
        for (size_t i = 0; i < p.members.size(); ++i) {
          EXPECT_EQ(p.members[i].first, q.members[i].first);
          same(p.members[i].second, q.members[i].second);
        }
      };
      same(x, y);
    }
  }
}

// A log without a date: the views say so, and the exports keep their
// shape.
TEST(TimeViews, ALogWithoutDates) {
  TempDir dir;
  std::mt19937 rng(1);
  std::vector<Dated> messages = DatedMessages(rng, 50, Ids(5));
  for (Dated& m : messages) SetNoDate(rng, &m);
  const std::string log = dir.Write("forum.log", LogOf(messages));
  How how;
  how.time.periods = kPeriodMonth;
  const TimedRun r = RunLog(log, dir.File("r.json"), how);
  ASSERT_EQ(1, r.result);
  const Json root = ReadJsonOrFail(r.output);
  EXPECT_EQ(Json::kNull, Member(root, "time").type);
  EXPECT_TRUE(Member(root, "periods").items.empty());
  EXPECT_EQ("50", Member(Member(root, "summary"), "messages_undated").text);
  EXPECT_EQ(Json::kNull, Member(Member(root, "summary"), "first_message").type);
  for (const Json& p : Member(root, "posters").items) {
    EXPECT_EQ(Json::kNull, Member(p, "first").type);
    EXPECT_EQ("0", Member(p, "active_days").text);
  }
}

// ---- The HTML page ---------------------------------------------------------------

// The value of the attribute `name` in the tag that begins at `tag`.
std::string AttributeOf(const std::string& html, size_t tag, const std::string& name) {
  const size_t end = html.find('>', tag);
  const size_t at = html.find(" " + name + "=\"", tag);
  if (at == std::string::npos || at > end) return std::string();
  const size_t from = at + name.size() + 3;
  return html.substr(from, html.find('"', from) - from);
}

// The bars of each chart of the page, in its order, by their keys.
std::vector<std::map<std::string, int64_t>> ChartsOf(const std::string& html) {
  std::vector<std::map<std::string, int64_t>> charts;
  for (size_t p = 0; (p = html.find("<svg class=\"bars\"", p)) != std::string::npos;) {
    const size_t end = html.find("</svg>", p);
    charts.emplace_back();
    for (size_t r = p; (r = html.find("<rect ", r)) != std::string::npos && r < end; ++r)
      charts.back()[AttributeOf(html, r, "data-key")] =
          std::stoll(AttributeOf(html, r, "data-count"));
    p = end;
  }
  return charts;
}

// The text between `open` and the `close` after it, from `from` on.
std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    size_t from = 0) {
  const size_t a = text.find(open, from);
  if (a == std::string::npos) return std::string();
  const size_t b = text.find(close, a + open.size());
  return b == std::string::npos ? std::string() : text.substr(a + open.size(), b - a - open.size());
}

int64_t DayNumber(const std::string& isoDay) {
  std::tm t{};
  strptime(isoDay.c_str(), "%Y-%m-%d", &t);
  return static_cast<int64_t>(timegm(&t) / 86400);
}
int MonthNumber(const std::string& isoDay) {
  return std::stoi(isoDay.substr(0, 4)) * 12 + std::stoi(isoDay.substr(5, 2)) - 1;
}

// A day as the page's heading writes it: 2025年11月23日, or 23 November
// 2025.
std::string WrittenDay(const std::string& iso, bool english, bool withYear = true) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  const int y = std::stoi(iso.substr(0, 4)), m = std::stoi(iso.substr(5, 2)),
            d = std::stoi(iso.substr(8, 2));
  if (english) return std::to_string(d) + " " + kMonths[m - 1] + " " + std::to_string(y);
  return (withYear ? std::to_string(y) + "年" : "") + std::to_string(m) + "月" + std::to_string(d) +
         "日";
}

// The page of a run read with `periods` against counts made here from
// the log: the period in the heading, the charts' bars, each poster's
// first and last message and the bars of its own chart, the note of the
// undated messages, and each period's ranking with the change of each
// poster's rank against the period before.
void ExpectPageTimes(const std::vector<Dated>& messages, const std::string& html, PeriodOf period,
                     const TempDir& dir) {
  std::string why;
  ASSERT_TRUE(export_checks::CheckHtml(html, &why)) << why;
  std::string first, last;
  int64_t undated = 0;
  std::map<std::string, int64_t> byHour, byWeekday, byDay, byMonth;
  for (int h = 0; h < 24; ++h) byHour[std::to_string(h)] = 0;
  for (int d = 1; d <= 7; ++d) byWeekday[std::to_string(d)] = 0;
  for (const Dated& m : messages) {
    if (!m.dated) {
      ++undated;
      continue;
    }
    const std::string t = Iso(m);
    if (first.empty() || t < first) first = t;
    if (last.empty() || last < t) last = t;
    ++byHour[std::to_string(m.hour)];
    ++byWeekday[std::to_string(MondayFirst(m) + 1)];
    ++byDay[DayOf(m)];
    ++byMonth[MonthOf(m)];
  }
  const std::string firstDay = first.substr(0, 10), lastDay = last.substr(0, 10);
  const bool sameYear = firstDay.substr(0, 4) == lastDay.substr(0, 4);
  EXPECT_EQ("<time datetime=\"" + firstDay + "\">" + WrittenDay(firstDay, false) +
                "</time>〜<time datetime=\"" + lastDay + "\">" +
                WrittenDay(lastDay, false, !sameYear) + "</time></span>",
            Between(html, "<h1>", "</h1>").substr(Between(html, "<h1>", "</h1>").find("<time")));
  const int64_t days = DayNumber(lastDay) - DayNumber(firstDay) + 1;
  const bool byMonthLine = days > 100;
  const size_t length =
      static_cast<size_t>(byMonthLine ? MonthNumber(lastDay) - MonthNumber(firstDay) + 1 : days);

  const auto charts = ChartsOf(html);
  ASSERT_EQ(3u, charts.size());
  EXPECT_EQ(byHour, charts[0]);
  EXPECT_EQ(byWeekday, charts[1]);
  EXPECT_EQ(byMonthLine ? byMonth : byDay, charts[2]);
  EXPECT_NE(std::string::npos,
            html.find("日付のない発言 " + std::to_string(undated) + " 件は入れていません"));

  // Each poster's times, and its chart: a bar at each of its days or
  // months from the timeline's start, as high as its count against its
  // largest allows, one unit at least.
  export_checks::HtmlTable table;
  ASSERT_TRUE(export_checks::ReadHtmlTable(html, &table, &why)) << why;
  const size_t idColumn = static_cast<size_t>(
      std::find(table.labels.begin(), table.labels.end(), "ＩＤ") - table.labels.begin());
  ASSERT_LT(idColumn, table.labels.size());
  const std::map<std::string, PosterTimesSeen> posters = TimesByPoster(messages);
  ASSERT_EQ(posters.size(), table.body.size());
  size_t checkedCharts = 0;
  for (size_t i = 0; i < table.body.size(); ++i) {
    const std::string id = table.body[i][idColumn];
    SCOPED_TRACE(id);
    const PosterTimesSeen& seen = posters.at(id);
    const std::vector<std::string>& cells = table.bodyTimes[i];
    ASSERT_EQ(3u, cells.size());
    EXPECT_EQ(seen.first, AttributeOf(cells[0], 0, "datetime"));
    EXPECT_EQ(seen.last, AttributeOf(cells[1], 0, "datetime"));
    std::map<int64_t, int64_t> counts;
    for (const Dated& m : messages) {
      if (m.id != id || !m.dated) continue;
      ++counts[byMonthLine ? MonthNumber(DayOf(m)) - MonthNumber(firstDay)
                           : DayNumber(DayOf(m)) - DayNumber(firstDay)];
    }
    if (counts.empty()) {
      EXPECT_EQ("", cells[2]);
      continue;
    }
    int64_t most = 0;
    for (const auto& c : counts) most = std::max(most, c.second);
    std::string expected;
    for (const auto& c : counts) {
      const int64_t h = std::max<int64_t>(1, (c.second * 16 + most / 2) / most);
      expected += "M" + std::to_string(c.first) + ".5 16V" + std::to_string(16 - h);
    }
    EXPECT_EQ("0 0 " + std::to_string(length) + " 16", AttributeOf(cells[2], 0, "viewBox"));
    EXPECT_EQ(expected, AttributeOf(cells[2], cells[2].find("<path"), "d"));
    ++checkedCharts;
  }
  EXPECT_GT(checkedCharts, 10u);
  EXPECT_EQ(first, AttributeOf(table.footTimes[0], 0, "datetime"));
  EXPECT_EQ(last, AttributeOf(table.footTimes[1], 0, "datetime"));

  // Each period: its posters ranked as a log of its messages alone ranks
  // them, and each one's change against the period before it.
  std::map<std::string, int> rankBefore;
  bool firstPeriod = true;
  size_t from = 0;
  for (const auto& p : ByPeriod(messages, period)) {
    SCOPED_TRACE(p.first);
    const size_t at = html.find("<section class=\"period\" data-period=\"" + p.first + "\">", from);
    ASSERT_NE(std::string::npos, at);
    from = at;
    export_checks::HtmlTable t;
    ASSERT_TRUE(
        export_checks::ReadHtmlTable(html.substr(at, html.find("</section>", at) - at), &t, &why))
        << why;
    const std::vector<Ranked> expected = RankingOf(p.second, dir);
    ASSERT_EQ(expected.size(), t.body.size());
    std::map<std::string, int> rank;
    for (size_t i = 0; i < t.body.size(); ++i) {
      const std::vector<std::string>& r = t.body[i];
      ASSERT_EQ(6u, r.size());
      EXPECT_EQ(expected[i].id, r[2]);
      EXPECT_EQ(std::to_string(expected[i].messages), r[4]);
      const int got = std::stoi(r[0]);
      rank[r[2]] = got;
      std::string change = "–";
      if (!firstPeriod) {
        const auto before = rankBefore.find(r[2]);
        if (before == rankBefore.end()) {
          change = "NEW";
        } else {
          const int d = before->second - got;
          change = d > 0 ? "↑" + std::to_string(d) : d < 0 ? "↓" + std::to_string(-d) : "→";
        }
      }
      EXPECT_EQ(change, r[1]) << r[2];
    }
    std::string total = t.foot[4];
    total.erase(std::remove(total.begin(), total.end(), ','), total.end());
    EXPECT_EQ(std::to_string(p.second.size()), total);
    rankBefore = rank;
    firstPeriod = false;
  }
}

TEST(TimeViews, TheHtmlPageAgainstTheLog) {
  std::mt19937 rng(20260104);
  const std::vector<Dated> all = DatedMessages(rng, 2000, Ids(35));
  // Without the two at the ends of the two-digit years' window, the
  // messages span some seventy days, drawn by day; with them a century,
  // drawn by month.
  const std::vector<Dated> weeks = WithinTheCentury(all);
  TempDir dir;
  struct Case {
    const char* name;
    const std::vector<Dated>* messages;
    PeriodKind kind;
    PeriodOf period;
  };
  const Case cases[] = {{"seventy days, by month", &weeks, kPeriodMonth, MonthOf},
                        {"a century, by week", &all, kPeriodWeek, IsoWeekOf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = dir.Write("forum.log", LogOf(*c.messages));
    How how;
    how.format = ExportFormat::kHtml;
    how.time.periods = c.kind;
    for (int threads : {1, 8}) {
      how.threads = threads;
      const TimedRun r = RunLog(log, dir.File("r.html"), how);
      ASSERT_EQ(1, r.result);
      ExpectPageTimes(*c.messages, r.output, c.period, dir);
    }
  }
}

// The English page: its own words are all English, so that no Japanese
// character is left in a page whose logs have none; its heading's period
// is written the English way, and its charts hold the numbers of the
// Japanese page.
TEST(TimeViews, TheHtmlPageInEnglish) {
  std::mt19937 rng(17);
  const std::vector<Dated> messages = WithinTheCentury(DatedMessages(rng, 600, Ids(12)));
  TempDir dir;
  const std::string log = dir.Write("forum.log", LogOf(messages));
  How how;
  how.format = ExportFormat::kHtml;
  how.time.periods = kPeriodWeek;
  how.previous = dir.Write("previous.txt", "");
  const TimedRun ja = RunLog(log, dir.File("ja.html"), how);
  how.options.language = PageLanguage::kEnglish;
  const TimedRun en = RunLog(log, dir.File("en.html"), how);
  ASSERT_EQ(1, ja.result);
  ASSERT_EQ(1, en.result);
  std::string why;
  ASSERT_TRUE(export_checks::CheckHtml(en.output, &why)) << why;
  EXPECT_EQ(ChartsOf(ja.output), ChartsOf(en.output));
  EXPECT_EQ(0u, en.output.find("<!DOCTYPE html>\r\n<html lang=\"en\">"));
  // Beyond ASCII only these: dashes, a dot, arrows and a plus-minus.
  const std::set<std::string> allowed = {"–", "·", "↑", "↓", "→", "±"};
  std::set<std::string> other;
  for (size_t i = 0; i < en.output.size();) {
    const unsigned char c = static_cast<unsigned char>(en.output[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const std::string ch = en.output.substr(i, n);
    if (n > 1 && allowed.count(ch) == 0) other.insert(ch);
    i += n;
  }
  EXPECT_TRUE(other.empty()) << *other.begin() << " and " << other.size() - 1 << " more";
  std::string first = "9999", last;
  for (const Dated& m : messages) {
    if (!m.dated) continue;
    first = std::min(first, DayOf(m));
    last = std::max(last, DayOf(m));
  }
  const std::string heading = Between(en.output, "<h1>", "</h1>");
  EXPECT_EQ("Ranking of posters in forum.log <span class=\"span\"><time datetime=\"" + first +
                "\">" + WrittenDay(first, true) + "</time> – <time datetime=\"" + last + "\">" +
                WrittenDay(last, true) + "</time></span>",
            heading);
  for (const char* words :
       {"When people wrote", "Messages by hour of day", "Messages by weekday", "Messages by day",
        ">Mon</text>", ">Sun</text>", "Ranking of each week",
        "<th scope=\"col\" class=\"c-first\">First message", "Comparison with the previous report",
        "messages without a date are left out"}) {
    EXPECT_NE(std::string::npos, en.output.find(words)) << words;
  }
}

// A log whose headers carry no date gives the page that the program
// wrote before it drew any time, byte for byte, with --by or without:
// the file was written by that build from this log and the sample's
// previous report, on 2027-01-04.
TEST(TimeViews, AnUndatedLogsPageIsThePageOfBefore) {
  const std::string pages = std::string(DOVI_SOURCE_DIR) + "/tests/pages/";
  const std::string expected = ReadFileBytes(pages + "undated.html");
  ASSERT_FALSE(expected.empty());
  TempDir dir;
  const std::string log = dir.Write("forum.log", ReadFileBytes(pages + "undated.log"));
  setenv("TZ", "UTC", 1);
  tzset();
  How how;
  how.format = ExportFormat::kHtml;
  how.settings = DefaultReportSettings();
  how.previous = dir.Write("previous.txt",
                           ReadFileBytes(std::string(DOVI_SOURCE_DIR) + "/samples/previous.txt"));
  how.reportTime = 1799064000;  // 2027-01-04T12:00:00Z
  for (unsigned periods : {0u, unsigned{kPeriodMonth}}) {
    how.time.periods = periods;
    const TimedRun r = RunLog(log, dir.File("r.html"), how);
    ASSERT_EQ(1, r.result);
    EXPECT_EQ(0, r.engine->m_summary.messagesDated);
    EXPECT_EQ(expected, r.output);
  }
}

}  // namespace
