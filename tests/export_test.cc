// The exports against the text report: for a table of runs, every format
// (CSV, TSV and JSON parsed here, the HTML page's table cells read here)
// must hold the text report's ranking, columns, numbers and totals. Then
// the encodings of awkward handles, and the choice of format by name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/exports/export_writer.h"
#include "tests/engine_fixture.h"
#include "tests/support/export_checks.h"

namespace {

using export_checks::Json;
using export_checks::Records;

const char kNone[] = "<none>";  // a comparison value the previous report lacks

// ---- The text report, read cell by cell --------------------------------

struct Grid {
  // The common shape to which each output is reduced before comparing. Cell j of a row or of the
  // totals belongs to kinds[j], and isNew runs parallel to rows.
  std::vector<int32_t> kinds;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> totals;
  std::vector<int> isNew;  // per row: 1 new, 0 not, -1 the form does not say
};

// CP932 to UTF-8, strictly: these fixtures hold only handles that convert.
std::string Utf8(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out(sjis.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(sjis.data());
  size_t inLeft = sjis.size();
  char* o = &out[0];
  size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1))
    ADD_FAILURE() << "does not convert: " << sjis;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::string TrimRight(std::string s) {
  // Only blanks go, so a tab or CR at the end of a handle survives. A text of nothing but blanks
  // becomes empty.
  size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

bool IsTextKind(int32_t kind) { return kind == ColId || kind == ColHandle; }
bool IsDecimalKind(int32_t kind) {
  return kind == ColBytesPer || kind == ColLinesPer || kind == ColPer;
}

// A number as every form is compared: whole numbers without sign or
// padding, figures with their one decimal.
std::string Canon(int32_t kind, const std::string& s) {
  // The marker for a missing value is no number and has to pass before the checks below.
  if (s == kNone) return s;
  if (IsDecimalKind(kind)) {
    // Digits, a point and one decimal, as the report prints them.
    size_t point = s.find('.');
    // With one digit after the point, its position plus 2 is the length: "12.5" has the point at 2
    // and 4 characters. A second point, as in "1.2.3", fails the same sum.
    if (point == std::string::npos || point == 0 || point + 2 != s.size() ||
        s.find_first_not_of("0123456789.") != std::string::npos)
      ADD_FAILURE() << "no figure of one decimal: '" << s << "'";
    return s;
  }
  // strtoll skips leading blanks and takes a plus sign, so " 5", "+5" and "005" all become "5".
  // Anything left after the digits is a failure.
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || end == s.c_str() || *end != '\0') ADD_FAILURE() << "no number: '" << s << "'";
  return std::to_string(v);
}

// Reads one cell of column `c` at `pos` of a report line: fixed-width
// texts, placeholders, and numbers read whole wherever a wide one moved
// them.
std::string ReadCell(const std::string& line, size_t* pos, const ColumnSpec& c, bool totals) {
  // On return *pos stands just past the cell, and the blank that separates it from the next column
  // is left for the caller to check.
  size_t p = *pos;
  if (c.kind == ColId || c.kind == ColHandle) {
    std::string cell = line.substr(p, static_cast<size_t>(c.width));
    *pos = p + static_cast<size_t>(c.width);
    // An ID fills its 8 bytes, blanks included; the totals line has none.
    if (c.kind == ColId) return TrimRight(cell).empty() ? "" : Utf8(cell);
    return Utf8(TrimRight(cell));
  }
  // The totals line prints its share without a decimal. It becomes "100.0" here because Canon
  // accepts a share only with one decimal.
  if (c.kind == ColPer && totals && line.compare(p, 5, " 100%") == 0) {
    *pos = p + 5;
    return "100.0";
  }
  // Dashes instead of a previous rank mark a poster the previous report does not have.
  if (c.kind == ColPrevRank && line.compare(p, 3, "---") == 0) {
    *pos = p + 3;
    return kNone;
  }
  // Numbers in parentheses are read up to the closing one, whatever their width.
  bool paren = line[p] == '(';
  if (paren) {
    size_t close = line.find(')', p);
    EXPECT_NE(std::string::npos, close) << line;
    std::string inner = line.substr(p + 1, close - p - 1);
    *pos = close + 1;
    // Dashes alone stand for no value, and a negative number is not mistaken for them because it
    // has a digit. After that "( +12)" gives "12" and "(-3)" keeps its sign.
    if (inner.find_first_not_of('-') == std::string::npos) return kNone;
    inner.erase(0, inner.find_first_not_of(' '));
    if (inner[0] == '+') inner.erase(0, 1);
    return inner;
  }
  while (p < line.size() && line[p] == ' ') ++p;
  // The number is taken by its characters, not by the column's width, so a rank of four digits is
  // read whole and the columns after it still line up.
  size_t start = p;
  if (p < line.size() && line[p] == '-') ++p;
  while (p < line.size() && (std::isdigit(static_cast<unsigned char>(line[p])) || line[p] == '.'))
    ++p;
  *pos = p;
  return line.substr(start, p - start);
}

// The layout comes from the engine that wrote the report: its active columns, in order, tell where
// each cell lies. The engine must therefore have finished its run, and `comparing` must say
// whether that run made a comparison.
Grid ReadTextReport(const std::string& report, const CLogAnalyzer& e, bool comparing) {
  Grid g;
  std::vector<const ColumnSpec*> visible;
  // An entry of width 0 ends the column table.
  for (const ColumnSpec* c = e.m_activeColumns; c->width > 0; ++c) {
    // Columns with a prevMode appear in the report only when a comparison was made.
    if (c->prevMode != 0 && !comparing) continue;
    visible.push_back(c);
    g.kinds.push_back(c->kind);
  }
  std::vector<std::string> lines = ReportLines(report);
  EXPECT_GE(lines.size(), 5u);
  // Three lines stand before the rows and two after them, the last being the totals. Five lines
  // are thus a report without posters, and fewer cannot be read.
  if (lines.size() < 5) return g;
  auto readLine = [&](const std::string& line, bool totals) {
    std::vector<std::string> cells;
    size_t pos = 0;
    // Holds the prevMode of the column just read, or -1 before the first one.
    int last = -1;
    for (const ColumnSpec* c : visible) {
      // A blank before every column but the first, except around joined ones.
      bool blank =
          last >= 0 && c->prevMode != 1 && !(last == 1 && c->kind != ColId && c->kind != ColHandle);
      // A column of prevMode 1 is joined to the one before it without a blank. The column after a
      // joined one follows without a blank too, unless it is the ID or the handle.
      if (blank) {
        EXPECT_EQ(' ', line[pos]) << line;
        ++pos;
      }
      std::string cell = ReadCell(line, &pos, *c, totals);
      cells.push_back(IsTextKind(c->kind) ? cell : Canon(c->kind, cell));
      last = c->prevMode;
    }
    // Every byte of the line must have been read, so a column the table does not know of cannot go
    // unnoticed.
    EXPECT_EQ(line.size(), pos) << "unread: " << line;
    return cells;
  };
  // The bound leaves out the last two lines: of 7 lines, those with index 3 and 4 are rows.
  for (size_t i = 3; i + 2 < lines.size(); ++i) {
    g.rows.push_back(readLine(lines[i], false));
    // Whether a poster is new shows only in the previous rank, so without that column the answer
    // stays -1.
    int isNew = -1;
    for (size_t j = 0; j < visible.size(); ++j) {
      if (visible[j]->kind == ColPrevRank) isNew = g.rows.back()[j] == kNone ? 1 : 0;
    }
    g.isNew.push_back(isNew);
  }
  g.totals = readLine(lines.back(), true);
  return g;
}

// ---- The exports, parsed --------------------------------------------------

const std::map<std::string, int32_t>& KindsByKey() {
  // One set of field names serves the CSV and TSV header line and the JSON column list. A name
  // missing here fails in KindOfKey, so a new column needs its entry.
  static const std::map<std::string, int32_t> m = {
      {"rank", ColRank},
      {"prev_rank", ColPrevRank},
      {"rank_change", ColRankDiff},
      {"id", ColId},
      {"handle", ColHandle},
      {"messages", ColTimes},
      {"messages_change", ColTimesDiff},
      {"bytes", ColBytes},
      {"bytes_change", ColBytesDiff},
      {"bytes_per_message", ColBytesPer},
      {"lines", ColLines},
      {"lines_change", ColLinesDiff},
      {"lines_per_message", ColLinesPer},
      {"share", ColPer},
  };
  return m;
}

// An unknown name fails the test but still yields a kind, -1, so that the grid keeps its shape and
// the comparison can go on.
int32_t KindOfKey(const std::string& key) {
  auto it = KindsByKey().find(key);
  if (it == KindsByKey().end()) {
    ADD_FAILURE() << "unknown column " << key;
    return -1;
  }
  return it->second;
}

// A delimited export as the strict readers read it, after the byte-order
// mark it begins with.
Records ReadDelimited(const std::string& bytes, bool tsv) {
  std::string text = bytes;
  EXPECT_TRUE(export_checks::TakeByteOrderMark(&text)) << "no byte-order mark";
  Records records;
  std::string why;
  const bool read = tsv ? export_checks::ReadTsv(text, &records, &why)
                        : export_checks::ReadCsv(text, &records, &why);
  EXPECT_TRUE(read) << why;
  return records;
}

// Rows of a delimited export: a header of field names, the posters, and
// the totals as the last row.
Grid GridOfDelimited(const Records& records, bool comparing) {
  Grid g;
  EXPECT_GE(records.size(), 2u);
  if (records.size() < 2) return g;
  std::vector<std::string> header = records[0];
  // A run that reads dates ends every row in its time fields, which
  // time_views_test.cc checks.
  const std::vector<std::string> timeFields = {"first", "last", "active_days"};
  if (header.size() >= timeFields.size() &&
      std::equal(timeFields.begin(), timeFields.end(),
                 header.end() - static_cast<std::ptrdiff_t>(timeFields.size())))
    header.resize(header.size() - timeFields.size());
  int newColumn = -1;
  if (comparing) {
    EXPECT_EQ("new", header.back());
    newColumn = static_cast<int>(header.size()) - 1;
    header.pop_back();
  }
  for (const std::string& key : header) g.kinds.push_back(KindOfKey(key));
  auto cells = [&](const std::vector<std::string>& r) {
    EXPECT_EQ(records[0].size(), r.size());
    std::vector<std::string> out;
    for (size_t j = 0; j < g.kinds.size() && j < r.size(); ++j) {
      if (IsTextKind(g.kinds[j]))
        out.push_back(r[j]);
      else
        out.push_back(r[j].empty() ? kNone : Canon(g.kinds[j], r[j]));
    }
    return out;
  };
  for (size_t i = 1; i + 1 < records.size(); ++i) {
    g.rows.push_back(cells(records[i]));
    if (newColumn >= 0 && static_cast<size_t>(newColumn) < records[i].size()) {
      const std::string& v = records[i][static_cast<size_t>(newColumn)];
      EXPECT_TRUE(v == "0" || v == "1") << v;
      g.isNew.push_back(v == "1" ? 1 : 0);
    } else {
      g.isNew.push_back(-1);
    }
  }
  g.totals = cells(records.back());
  if (newColumn >= 0) {
    EXPECT_EQ("", records.back()[static_cast<size_t>(newColumn)]);
  }
  return g;
}

// JSON as the strict reader reads it.
Json ReadJsonOrFail(const std::string& text) {
  Json root;
  std::string why;
  EXPECT_TRUE(export_checks::ReadJson(text, &root, &why)) << why;
  return root;
}

// A null is a legal missing value and becomes kNone, while a member that is not there at all is a
// failure.
std::string JsonCell(int32_t kind, const Json* v) {
  if (v == nullptr) {
    ADD_FAILURE() << "member missing";
    return "?";
  }
  if (IsTextKind(kind)) {
    EXPECT_EQ(Json::kString, v->type);
    return v->text;
  }
  if (v->type == Json::kNull) return kNone;
  EXPECT_EQ(Json::kNumber, v->type);
  return Canon(kind, v->text);
}

Grid GridOfJson(const Json& root, bool comparing, const Grid& text) {
  Grid g;
  const Json* columns = root.Get("columns");
  const Json* posters = root.Get("posters");
  const Json* totals = root.Get("totals");
  if (columns == nullptr || posters == nullptr || totals == nullptr) {
    ADD_FAILURE() << "columns, posters or totals missing";
    return g;
  }
  // The "columns" array holds field names in the order of the report, and that order becomes the
  // grid's.
  for (const Json& c : columns->items) g.kinds.push_back(KindOfKey(c.text));
  for (const Json& p : posters->items) {
    std::vector<std::string> row;
    // Cells are looked up by name, so the order of members within a poster does not matter.
    for (const Json& c : columns->items) row.push_back(JsonCell(KindOfKey(c.text), p.Get(c.text)));
    g.rows.push_back(row);
    // "new" must be present in every run: true or false when comparing, null when not.
    const Json* isNew = p.Get("new");
    EXPECT_NE(nullptr, isNew);
    if (isNew != nullptr && comparing) {
      EXPECT_EQ(Json::kBool, isNew->type);
      g.isNew.push_back(isNew->boolean ? 1 : 0);
    } else {
      if (isNew != nullptr) {
        EXPECT_EQ(Json::kNull, isNew->type);
      }
      g.isNew.push_back(-1);
    }
    // The handle's own bytes, padded as the report pads them.
    const Json* hex = p.Get("handle_hex");
    const Json* handle = p.Get("handle");
    if (hex != nullptr && handle != nullptr) {
      std::string bytes;
      // Two hex digits make one byte, so "6120" gives an "a" and a blank. Trimmed and converted,
      // the bytes must give the same text as the "handle" member.
      for (size_t i = 0; i + 1 < hex->text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex->text.substr(i, 2), nullptr, 16));
      EXPECT_EQ(handle->text, Utf8(TrimRight(bytes)));
    }
  }
  // The totals hold the numbers only; the texts are the report's.
  for (size_t j = 0; j < g.kinds.size(); ++j) {
    int32_t kind = g.kinds[j];
    if (IsTextKind(kind)) {
      // Copying the report's texts makes those cells equal by construction, so what is tested for
      // them is that the JSON totals leave them out.
      EXPECT_EQ(nullptr, totals->Get(columns->items[j].text));
      g.totals.push_back(j < text.totals.size() ? text.totals[j] : "");
    } else {
      g.totals.push_back(JsonCell(kind, totals->Get(columns->items[j].text)));
    }
  }
  return g;
}

// The columns' Japanese names over the page's table.
const char* LabelOf(int32_t kind) {
  switch (kind) {
    case ColRank: return "順位";
    case ColPrevRank: return "前回順位";
    case ColRankDiff: return "順位の変動";
    case ColId: return "ＩＤ";
    case ColHandle: return "ハンドル";
    case ColTimes: return "回数";
    case ColTimesDiff: return "回数の変動";
    case ColBytes: return "文字数";
    case ColBytesDiff: return "文字数の変動";
    case ColBytesPer: return "字数／回";
    case ColLines: return "行数";
    case ColLinesDiff: return "行数の変動";
    case ColLinesPer: return "行数／回";
    case ColPer: return "比率";
    default: return "?";
  }
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // Comparing lengths first keeps the subtraction from going below zero.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A page's cell as the other forms write it: the rank change as an arrow
// and a number, counts with commas, shares with a percent sign, the
// totals' ranks in persons, a dash for a missing value.
std::string HtmlCanon(int32_t kind, std::string t, bool totals) {
  // The page names its totals in Japanese where the other forms write "total". Outside the totals
  // the same word is a poster's handle and stays.
  if (kind == ColHandle) return totals && t == "合計" ? "total" : t;
  if (kind == ColId) return t;
  // Both marks mean that there is nothing to compare with; whether it was NEW is noted by
  // GridOfHtml.
  if (t == "–" || t == "NEW") return kNone;
  std::string n;
  for (char c : t)
    if (c != ',') n += c;
  if (EndsWith(n, "%")) n.pop_back();
  // The sign takes several bytes in UTF-8, so its whole length is removed, not one char.
  if (totals && EndsWith(n, "人")) n.erase(n.size() - std::strlen("人"));
  // An arrow carries the sign: "↑2" becomes "2", "↓3" becomes "-3", and "→" alone is 0. The totals
  // have no arrows and skip this.
  if (kind == ColRankDiff && !totals) {
    if (n == "→") return "0";
    if (n.rfind("↑", 0) == 0)
      n = n.substr(std::strlen("↑"));
    else if (n.rfind("↓", 0) == 0)
      n = "-" + n.substr(std::strlen("↓"));
    else
      ADD_FAILURE() << "rank change without an arrow: " << t;
  }
  if (!n.empty() && n[0] == '+') n.erase(0, 1);
  return Canon(kind, n);
}

Grid GridOfHtml(const std::string& html, const Grid& text) {
  Grid g;
  export_checks::HtmlTable t;
  std::string why;
  EXPECT_TRUE(export_checks::ReadHtmlTable(html, &t, &why)) << why;
  g.kinds = text.kinds;  // the labels must name the report's columns, in its order
  std::vector<std::string> expected;
  for (int32_t k : text.kinds) expected.push_back(LabelOf(k));
  EXPECT_EQ(expected, t.labels);
  for (const std::vector<std::string>& r : t.body) {
    std::vector<std::string> row;
    int isNew = -1;
    for (size_t j = 0; j < r.size() && j < g.kinds.size(); ++j) {
      row.push_back(HtmlCanon(g.kinds[j], r[j], false));
      if (g.kinds[j] == ColRankDiff) isNew = r[j] == "NEW" ? 1 : 0;
    }
    EXPECT_EQ(g.kinds.size(), r.size());
    g.rows.push_back(row);
    g.isNew.push_back(isNew);
  }
  for (size_t j = 0; j < t.foot.size() && j < g.kinds.size(); ++j)
    g.totals.push_back(HtmlCanon(g.kinds[j], t.foot[j], true));
  return g;
}

void ExpectSameGrid(const Grid& text, const Grid& other, const char* form) {
  SCOPED_TRACE(form);
  // Kinds and row counts must agree before rows are compared by index. A failed ASSERT leaves only
  // this function, so the test goes on to the next form.
  ASSERT_EQ(text.kinds, other.kinds);
  ASSERT_EQ(text.rows.size(), other.rows.size());
  for (size_t i = 0; i < text.rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(text.rows[i], other.rows[i]);
    // Compared only where both forms say it, since a form without the deciding column holds -1.
    if (text.isNew[i] >= 0 && other.isNew[i] >= 0) {
      EXPECT_EQ(text.isNew[i], other.isNew[i]);
    }
  }
  EXPECT_EQ(text.totals, other.totals);
}

// ---- Runs -----------------------------------------------------------------

struct FormatRun {
  int result = -1;
  std::string output;
  // Kept after the run because the column table and the summary are read from it.
  std::unique_ptr<CLogAnalyzer> engine;
};

FormatRun RunAs(const std::string& logPath, const std::string* prevPath, const ReportSettings& s,
                ExportFormat format, const std::string& outPath) {
  FormatRun r;
  // A new engine for each run, so that no counts carry over from one form to the next. Settings
  // and format have to be in place before Run.
  r.engine = MakeEngine();
  r.engine->m_settings = s;
  r.engine->SetExportFormat(format);
  r.result = r.engine->Run(logPath.c_str(), outPath.c_str(),
                           prevPath != nullptr ? prevPath->c_str() : nullptr);
  r.output = ReadFileBytes(outPath);
  return r;
}

std::string SampleFile(const char* name) {
  return ReadFileBytes(std::string(DOVI_SOURCE_DIR) + "/samples/" + name);
}

ReportSettings AllColumns() {
  ReportSettings s = DefaultReportSettings();
  // Walks the table of setting keys and switches on each one whose name begins with "Out", so a
  // column flag added to that table is covered without a change here.
  for (const ReportSettingKey& k : kReportSettingKeys)
    if (std::string(k.name).rfind("Out", 0) == 0) s.*k.field = 1;
  return s;
}

// 1100 IDs for a table of 1025: ranks past 999 move their rows, and the
// last IDs are dropped.
std::string FullTableLog() {
  std::string log;
  char id[16];
  for (int i = 0; i < 1100; ++i) {
    snprintf(id, sizeof id, "F%07d", i);
    // The counts repeat as 1, 3, 5, 2, 4, so hundreds of posters tie and the order among equals is
    // tested as well. All 1100 IDs together write 3300 messages.
    int messages = 1 + (i * 7) % 5;
    for (int m = 0; m < messages; ++m)
      log += HpHeader(id, "f" + std::to_string(i) + ":t") +
             std::string(static_cast<size_t>(i % 90), 'b') + "\n";
  }
  return log;
}

TEST(Exports, HoldTheTextReportsNumbers) {
  TempDir dir;
  const std::string sample = dir.Write("forum.log", SampleFile("forum.log"));
  const std::string previous = dir.Write("previous.txt", SampleFile("previous.txt"));
  const std::string empty = dir.Write("empty.log", "");
  const std::string emptyPrev = dir.Write("empty.txt", "");
  const std::string full = dir.Write("full.log", FullTableLog());
  // Earlier reports: of the full table itself, and of the sample without
  // its byte column, so that the byte change column is switched off.
  const std::string fullPrev = dir.File("full-prev.txt");
  ASSERT_EQ(1, RunAs(full, nullptr, DefaultReportSettings(), ExportFormat::kText, fullPrev).result);
  ReportSettings noBytes = DefaultReportSettings();
  noBytes.OutBytes1 = 0;
  const std::string noBytesPrev = dir.File("nobytes-prev.txt");
  ASSERT_EQ(1, RunAs(sample, &previous, noBytes, ExportFormat::kText, noBytesPrev).result);

  ReportSettings byBytes = AllColumns();
  byBytes.Sorttype = 1;
  ReportSettings byLines = DefaultReportSettings();
  byLines.Sorttype = 2;
  byLines.OutLines1 = byLines.OutLines2 = byLines.OutLines3 = byLines.OutBytes2 = 1;
  ReportSettings changeAlone = NoColumns();
  changeAlone.OutTimes2 = 1;
  changeAlone.OutLast2 = 1;

  struct Case {
    const char* name;
    const std::string* log;
    const std::string* prev;
    ReportSettings settings;
    bool comparing;
  };
  const Case cases[] = {
      {"the sample", &sample, nullptr, DefaultReportSettings(), false},
      {"the sample compared", &sample, &previous, DefaultReportSettings(), true},
      {"every column, by bytes, compared", &sample, &previous, byBytes, true},
      {"by lines, the byte change switched off", &sample, &noBytesPrev, byLines, true},
      {"no columns but a joined change", &sample, &previous, changeAlone, true},
      {"no optional column", &sample, nullptr, NoColumns(), false},
      {"a full table", &full, nullptr, AllColumns(), false},
      {"a full table compared with itself", &full, &fullPrev, DefaultReportSettings(), true},
      {"an empty log", &empty, nullptr, AllColumns(), false},
      {"an empty log compared", &empty, &previous, AllColumns(), true},
      {"a previous report that gives nothing", &sample, &emptyPrev, AllColumns(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatRun text = RunAs(*c.log, c.prev, c.settings, ExportFormat::kText, dir.File("r.txt"));
    ASSERT_EQ(1, text.result);
    ASSERT_EQ(c.comparing, text.engine->m_summary.comparison == Comparison::kMade);
    Grid expected = ReadTextReport(text.output, *text.engine, c.comparing);
    ASSERT_FALSE(expected.kinds.empty());

    FormatRun csv = RunAs(*c.log, c.prev, c.settings, ExportFormat::kCsv, dir.File("r.csv"));
    ASSERT_EQ(1, csv.result);
    ExpectSameGrid(expected, GridOfDelimited(ReadDelimited(csv.output, false), c.comparing), "csv");

    FormatRun tsv = RunAs(*c.log, c.prev, c.settings, ExportFormat::kTsv, dir.File("r.tsv"));
    ASSERT_EQ(1, tsv.result);
    ExpectSameGrid(expected, GridOfDelimited(ReadDelimited(tsv.output, true), c.comparing), "tsv");

    FormatRun json = RunAs(*c.log, c.prev, c.settings, ExportFormat::kJson, dir.File("r.json"));
    ASSERT_EQ(1, json.result);
    const Json root = ReadJsonOrFail(json.output);
    ASSERT_EQ(Json::kObject, root.type);
    std::vector<std::string> keys;
    for (const auto& m : root.members) keys.push_back(m.first);
    EXPECT_EQ((std::vector<std::string>{"generator", "input", "settings", "summary", "columns",
                                        "posters", "totals", "time"}),
              keys);
    ExpectSameGrid(expected, GridOfJson(root, c.comparing, expected), "json");
    const RunSummary& s = text.engine->m_summary;
    const Json* summary = root.Get("summary");
    ASSERT_NE(nullptr, summary);
    ASSERT_NE(nullptr, summary->Get("messages_found"));
    EXPECT_EQ(std::to_string(s.Messages()), summary->Get("messages_found")->text);
    ASSERT_NE(nullptr, summary->Get("posters_dropped"));
    EXPECT_EQ(std::to_string(s.postersDropped), summary->Get("posters_dropped")->text);
    ASSERT_NE(nullptr, root.Get("settings")->Get("Sorttype"));
    EXPECT_EQ(std::to_string(c.settings.Sorttype), root.Get("settings")->Get("Sorttype")->text);

    FormatRun html = RunAs(*c.log, c.prev, c.settings, ExportFormat::kHtml, dir.File("r.html"));
    ASSERT_EQ(1, html.result);
    ExpectSameGrid(expected, GridOfHtml(html.output, expected), "html");

    // Every form describes the same run.
    EXPECT_EQ(s.Messages(), csv.engine->m_summary.Messages());
    EXPECT_EQ(s.postersDropped, html.engine->m_summary.postersDropped);
  }
}

// ---- Awkward handles --------------------------------------------------------

struct HandleForms {
  std::string csv, tsv, json, html;
};

// One poster of the given handle bytes (a numbered header's 16-byte
// field), in every form; without optional columns.
HandleForms FormsOfHandle(const std::string& handleBytes) {
  // The directory goes when this function returns; the four outputs are strings of their own by
  // then.
  TempDir dir;
  std::string log = dir.Write("h.log", NumberedHeader(1, "HND00001", handleBytes) + "x\n");
  HandleForms f;
  f.csv = RunAs(log, nullptr, NoColumns(), ExportFormat::kCsv, dir.File("h.csv")).output;
  f.tsv = RunAs(log, nullptr, NoColumns(), ExportFormat::kTsv, dir.File("h.tsv")).output;
  f.json = RunAs(log, nullptr, NoColumns(), ExportFormat::kJson, dir.File("h.json")).output;
  f.html = RunAs(log, nullptr, NoColumns(), ExportFormat::kHtml, dir.File("h.html")).output;
  return f;
}

TEST(Exports, HandlesInEveryForm) {
  struct Case {
    const char* name;
    std::string handle;  // CP932 bytes
    std::string csvRow, tsvRow, jsonHandle, htmlCell;
  };
  const Case cases[] = {
      {"a comma, a quote and a double-byte character", Sjis("a,\"漢b"),
       "1,HND00001,\"a,\"\"漢b\"\r\n", "1\tHND00001\ta,\"漢b\r\n", "\"a,\\\"漢b\"", "a,&quot;漢b"},
      {"a double-byte character cut at the field's end", "abcdefghijklmno\x82",
       "1,HND00001,abcdefghijklmno\xEF\xBF\xBD\r\n", "1\tHND00001\tabcdefghijklmno\xEF\xBF\xBD\r\n",
       "\"abcdefghijklmno\xEF\xBF\xBD\"", "abcdefghijklmno\xEF\xBF\xBD"},
      {"bytes that are no CP932 character, then text", "x\xFF\xA0y",
       "1,HND00001,x\xEF\xBF\xBD\xEF\xBF\xBDy\r\n", "1\tHND00001\tx\xEF\xBF\xBD\xEF\xBF\xBDy\r\n",
       "\"x\xEF\xBF\xBD\xEF\xBF\xBDy\"", "x\xEF\xBF\xBD\xEF\xBF\xBDy"},
      {"a tab, a lone CR and markup", "<b>\t&\ry", "1,HND00001,\"<b>\t&\ry\"\r\n",
       "1\tHND00001\t<b> & y\r\n", "\"<b>\\t&\\ry\"", "&lt;b&gt;\t&amp;\xEF\xBF\xBDy"},
      {"blanks inside, padding at the end", "a b", "1,HND00001,a b\r\n", "1\tHND00001\ta b\r\n",
       "\"a b\"", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandleForms f = FormsOfHandle(c.handle);
    // Every row ends in the first and last message and the days with one,
    // of the poster or of the run: the one message of the log.
    auto withTimes = [](std::string row, const std::string& sep) {
      const std::string when = "1996-12-24T21:05:00";
      row.insert(row.size() - 2, sep + when + sep + when + sep + "1");
      return row;
    };
    EXPECT_EQ("\xEF\xBB\xBFrank,id,handle,first,last,active_days\r\n" + withTimes(c.csvRow, ",") +
                  withTimes("1,,total\r\n", ","),
              f.csv);
    EXPECT_EQ("\xEF\xBB\xBFrank\tid\thandle\tfirst\tlast\tactive_days\r\n" +
                  withTimes(c.tsvRow, "\t") + withTimes("1\t\ttotal\r\n", "\t"),
              f.tsv);
    // The hex holds the field's bytes, the blanks that pad it included.
    std::string hex;
    std::string field = c.handle + std::string(16 - c.handle.size(), ' ');
    for (char b : field) {
      char two[3];
      snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(b));
      hex += two;
    }
    EXPECT_NE(std::string::npos,
              f.json.find("\"handle\": " + c.jsonHandle + ", \"handle_hex\": \"" + hex + "\""))
        << f.json;
    EXPECT_NE(std::string::npos, f.html.find("<td class=\"c-handle\">" + c.htmlCell + "</td>"))
        << f.html;
  }
}

TEST(Exports, InputPathThatIsNoUtf8) {
  TempDir dir;
  std::string log = dir.Write("\x83\x8D\x83\x4F.log", HpHeader("AAA00001", "a:b") + "x\n");
  FormatRun json = RunAs(log, nullptr, NoColumns(), ExportFormat::kJson, dir.File("p.json"));
  ASSERT_EQ(1, json.result);
  const Json root = ReadJsonOrFail(json.output);
  ASSERT_NE(nullptr, root.Get("input"));
  ASSERT_EQ(1u, root.Get("input")->items.size());
  const std::string input = root.Get("input")->items[0].text;
  EXPECT_TRUE(EndsWith(input, "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\x4F.log")) << input;
}

// ---- What a spreadsheet or a terminal would take from a cell ---------------

PosterRecord Poster(const std::string& id, const std::string& handle, int32_t times) {
  PosterRecord p{};
  std::memcpy(p.id, id.data(), std::min(id.size(), sizeof p.id - 1));
  std::memcpy(p.handle, handle.data(), std::min(handle.size(), sizeof p.handle - 1));
  p.times = times;
  p.bytes = 10 * times;
  p.lines = times;
  return p;
}

struct TableForms {
  std::string csv, tsv, json, html;
};

// The exports of one poster set straight into the table, as the reading
// leaves one: any bytes in its ID and handle. With `prevTimes` the run
// compares with a previous row of that many messages, so the change
// column holds this run's messages less those.
TableForms FormsOfPoster(const std::string& id, const std::string& handle, int32_t times,
                         int32_t prevTimes, const ExportOptions& options = ExportOptions()) {
  TempDir dir;
  std::unique_ptr<CLogAnalyzer> e = MakeEngine();
  ReportSettings s = NoColumns();
  s.OutTimes1 = s.OutTimes2 = 1;
  e->m_settings = s;
  e->m_posters[0] = Poster(id, handle, times);
  e->m_posterCount = 1;
  e->m_totalTimes = times;
  e->m_totalBytes = 10 * times;
  e->m_totalLines = times;
  const int withPrev = prevTimes > 0 ? 1 : 0;
  if (withPrev) {
    e->m_prevPosters[0] = Poster(id, "", prevTimes);
    e->m_prevCount = 1;
    e->m_prevTotalTimes = prevTimes;
    e->m_prevTotalBytes = 10 * prevTimes;
    e->m_prevTotalLines = prevTimes;
  }
  e->SelectColumns();
  e->SetExportOptions(options);
  TableForms f;
  const std::pair<ExportFormat, std::string*> forms[] = {{ExportFormat::kCsv, &f.csv},
                                                         {ExportFormat::kTsv, &f.tsv},
                                                         {ExportFormat::kJson, &f.json},
                                                         {ExportFormat::kHtml, &f.html}};
  for (const auto& form : forms) {
    const std::string path = dir.File("out");
    EXPECT_TRUE(e->m_outFile.Open(path.c_str()));
    e->WriteExport(form.first, "in.log", withPrev ? "prev.txt" : nullptr, withPrev);
    EXPECT_TRUE(e->m_outFile.Close());
    *form.second = ReadFileBytes(path);
  }
  return f;
}

const char kMark[] = "\xEF\xBB\xBF";  // the byte-order mark
const char kFffd[] = "\xEF\xBF\xBD";  // U+FFFD

// A handle or an ID that begins as a formula is run by a spreadsheet that
// opens the file; an apostrophe first makes it text, which the spreadsheet
// shows without the apostrophe. A number is never changed, a negative
// change included.
TEST(Exports, FormulasInTextCellsGetAnApostrophe) {
  struct Case {
    const char* name;
    std::string id, handle;
    std::string csvId, csvHandle, tsvId, tsvHandle;
  };
  const Case cases[] = {
      {"a link", "AAA00001", "=HYPERLINK(\"x\")", "AAA00001", "\"'=HYPERLINK(\"\"x\"\")\"",
       "AAA00001", "'=HYPERLINK(\"x\")"},
      {"plus", "AAA00001", "+1+1", "AAA00001", "'+1+1", "AAA00001", "'+1+1"},
      {"minus", "AAA00001", "-1+1", "AAA00001", "'-1+1", "AAA00001", "'-1+1"},
      {"at", "AAA00001", "@SUM(A1)", "AAA00001", "'@SUM(A1)", "AAA00001", "'@SUM(A1)"},
      {"a tab first", "AAA00001", "\t=1", "AAA00001", "'\t=1", "AAA00001", "' =1"},
      {"a CR first", "AAA00001", "\r=1", "AAA00001", "\"'\r=1\"", "AAA00001", "' =1"},
      {"an ID as a formula", "-1234567", "x", "'-1234567", "x", "'-1234567", "x"},
      {"an ID with an at", "@A1", "x", "'@A1", "x", "'@A1", "x"},
      // Only the first character counts.
      {"a sign inside", "A-1", "a=b+c", "A-1", "a=b+c", "A-1", "a=b+c"},
      {"a blank first", "AAA00001", " =1", "AAA00001", "\" =1\"", "AAA00001", " =1"},
      {"an apostrophe first", "AAA00001", "'=1", "AAA00001", "'=1", "AAA00001", "'=1"},
      {"a full-width sign", "AAA00001", Sjis("＝１"), "AAA00001", "＝１", "AAA00001", "＝１"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableForms f = FormsOfPoster(c.id, c.handle, 1, 4);
    EXPECT_EQ(std::string(kMark) + "rank,id,handle,messages,messages_change,new\r\n1," + c.csvId +
                  "," + c.csvHandle + ",1,-3,0\r\n1,,total,1,-3,\r\n",
              f.csv);
    EXPECT_EQ(std::string(kMark) + "rank\tid\thandle\tmessages\tmessages_change\tnew\r\n1\t" +
                  c.tsvId + "\t" + c.tsvHandle + "\t1\t-3\t0\r\n1\t\ttotal\t1\t-3\t\r\n",
              f.tsv);
    // JSON and the page have no formulas: their texts stay as they are.
    const Json root = ReadJsonOrFail(f.json);
    ASSERT_NE(nullptr, root.Get("posters"));
    ASSERT_EQ(1u, root.Get("posters")->items.size());
    EXPECT_EQ(Utf8(c.handle), root.Get("posters")->items[0].Get("handle")->text);
  }
}

// A control byte of the log would reach the terminal or the spreadsheet
// that shows the cell: CSV and TSV write it as U+FFFD, as the page does;
// the tab and the line breaks are the forms' own to handle. JSON escapes
// control characters and keeps them.
TEST(Exports, ControlBytesInTextCells) {
  struct Case {
    const char* name;
    std::string id, handle;
    std::string csvId, csvHandle, tsvHandle, jsonHandle, htmlHandle;
  };
  const std::string r = kFffd;
  const Case cases[] = {
      {"an escape sequence", "AAA00001", "\x1b[2Jx", "AAA00001", r + "[2Jx", r + "[2Jx",
       "\\u001B[2Jx", r + "[2Jx"},
      {"DEL", "AAA00001",
       "a\x7f"
       "b",
       "AAA00001", "a" + r + "b", "a" + r + "b",
       "a\x7f"
       "b",
       "a" + r + "b"},
      {"C0 bytes", "AAA00001", "\x01\x02", "AAA00001", r + r, r + r, "\\u0001\\u0002", r + r},
      {"a tab between", "AAA00001", "\x1f\t\x1f", "AAA00001", r + "\t" + r, r + " " + r,
       "\\u001F\\t\\u001F", r + "\t" + r},
      {"a formula and a control", "AAA00001", "=\x1b", "AAA00001", "'=" + r, "'=" + r, "=\\u001B",
       "=" + r},
      {"in the ID",
       "AB\x1b"
       "CDEFG",
       "x", "AB" + r + "CDEFG", "x", "x", "x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableForms f = FormsOfPoster(c.id, c.handle, 1, 0);
    EXPECT_EQ(std::string(kMark) + "rank,id,handle,messages\r\n1," + c.csvId + "," + c.csvHandle +
                  ",1\r\n1,,total,1\r\n",
              f.csv);
    EXPECT_EQ(std::string(kMark) + "rank\tid\thandle\tmessages\r\n1\t" + c.csvId + "\t" +
                  c.tsvHandle + "\t1\r\n1\t\ttotal\t1\r\n",
              f.tsv);
    EXPECT_NE(std::string::npos, f.json.find("\"handle\": \"" + c.jsonHandle + "\"")) << f.json;
    EXPECT_NE(std::string::npos, f.html.find("<td class=\"c-handle\">" + c.htmlHandle + "</td>"))
        << f.html;
  }
}

// CSV and TSV in UTF-8 begin with a byte-order mark unless told not to; in
// CP932 they have none and hold the handle's own bytes, a byte that is no
// character and a control byte each a geta mark. JSON and the page are
// UTF-8 whatever is asked.
TEST(Exports, DelimitedEncodingsAndTheMark) {
  ExportOptions bare;
  bare.byteOrderMark = false;
  ExportOptions cp932;
  cp932.cp932 = true;
  ExportOptions cp932Bare = cp932;
  cp932Bare.byteOrderMark = false;
  const std::string hanako = Sjis("はなこ");
  struct Case {
    const char* name;
    ExportOptions options;
    std::string handle;
    std::string start, cell;  // the file's start, the handle's cell
  };
  const Case cases[] = {
      {"UTF-8", ExportOptions(), hanako, kMark, "はなこ"},
      {"UTF-8 without the mark", bare, hanako, "", "はなこ"},
      {"CP932", cp932, hanako, "", hanako},
      {"CP932, no mark asked", cp932Bare, hanako, "", hanako},
      {"CP932, a character cut at the end", cp932, "ab\x82", "", "ab\x81\xAC"},
      {"CP932, bytes that are no character", cp932, "x\xFF\xA0y", "", "x\x81\xAC\x81\xACy"},
      {"CP932, a lead byte before a blank", cp932, "\x82 z", "", "\x81\xAC z"},
      {"CP932, a control byte", cp932,
       "\x1b"
       "a",
       "",
       "\x81\xAC"
       "a"},
      {"CP932, a formula", cp932, "=1", "", "'=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableForms f = FormsOfPoster("AAA00001", c.handle, 1, 0, c.options);
    EXPECT_EQ(c.start + "rank,id,handle,messages\r\n1,AAA00001," + c.cell + ",1\r\n1,,total,1\r\n",
              f.csv);
    EXPECT_EQ(c.start + "rank\tid\thandle\tmessages\r\n1\tAAA00001\t" + c.cell +
                  "\t1\r\n1\t\ttotal\t1\r\n",
              f.tsv);
    EXPECT_EQ('{', f.json[0]);
    EXPECT_EQ(0u, f.html.find("<!DOCTYPE html>"));
    const Json root = ReadJsonOrFail(f.json);
    ASSERT_NE(nullptr, root.Get("posters"));
    ASSERT_EQ(1u, root.Get("posters")->items.size());
    EXPECT_EQ(export_checks::Cp932ToUtf8(c.handle),
              root.Get("posters")->items[0].Get("handle")->text);
  }
}

// ---- The logs' names ----------------------------------------------------------

TEST(Exports, PageNameOfLogs) {
  struct Case {
    std::vector<ExportLog> logs;
    const char* name;
  };
  auto days = [](int n) {
    std::vector<ExportLog> logs;
    char name[32];
    for (int i = 1; i <= n; ++i) {
      snprintf(name, sizeof name, "logs/day%02d.log", i);
      logs.push_back({name, false});
    }
    return logs;
  };
  const Case cases[] = {
      {{{"samples/forum.log", false}}, "forum.log"},
      {{{"/var/log/forum/week.log.gz", false}}, "week.log.gz"},
      {{{"-", true}}, "標準入力"},
      {{{"-", false}}, "-"},  // a file of that name, as Run reads it
      {days(30), "day01.log〜day30.log（30件）"},
      {days(2), "day01.log〜day02.log（2件）"},
      {{{"a.log", false}, {"-", true}}, "a.log〜標準入力（2件）"},
      {{{"-", true}, {"b/a.log", false}}, "標準入力〜a.log（2件）"},
      {{{"2026-01/forum.log", false}, {"2026-02/forum.log", false}, {"2026-03/forum.log", false}},
       "2026-01/forum.log〜2026-03/forum.log（3件）"},
      {{{"/srv/2026-01/forum.log", false}, {"/srv/2026-03/forum.log", false}},
       "2026-01/forum.log〜2026-03/forum.log（2件）"},
      {{{"forum.log", false}, {"x/forum.log", false}}, "forum.log〜x/forum.log（2件）"},
      // Only the first and the last are named.
      {{{"a/x.log", false}, {"b/y.log", false}, {"c/x.log", false}}, "a/x.log〜c/x.log（3件）"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, PageNameOfLogs(c.logs));
  // The English page's, by the same rules.
  const Case english[] = {
      {{{"-", true}}, "standard input"},
      {days(30), "day01.log – day30.log (30 logs)"},
      {{{"2026-01/forum.log", false}, {"-", true}}, "forum.log – standard input (2 logs)"},
      {{{"/srv/2026-01/forum.log", false}, {"/srv/2026-03/forum.log", false}},
       "2026-01/forum.log – 2026-03/forum.log (2 logs)"},
  };
  for (const Case& c : english) EXPECT_EQ(c.name, PageNameOfLogs(c.logs, PageLanguage::kEnglish));
}

// Runs RunLogs over `paths` with the logs in `dir`, the one named "-"
// read from standard input out of `stdinLog`, into an export.
std::string ExportOfLogs(const TempDir& dir, const std::vector<std::string>& paths,
                         const std::string& stdinLog, ExportFormat format,
                         const ExportOptions& options = ExportOptions()) {
  std::unique_ptr<CLogAnalyzer> e = MakeEngine();
  e->m_settings = DefaultReportSettings();
  e->SetExportFormat(format);
  e->SetExportOptions(options);
  std::vector<const char*> names;
  for (const std::string& p : paths) names.push_back(p.c_str());
  const std::string out = dir.File("logs.out");
  const int keep = dup(STDIN_FILENO);
  const int fd = open(stdinLog.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  dup2(fd, STDIN_FILENO);
  close(fd);
  const int result = e->RunLogs(names.data(), static_cast<int>(names.size()), out.c_str(), nullptr);
  dup2(keep, STDIN_FILENO);
  close(keep);
  EXPECT_EQ(1, result);
  return ReadFileBytes(out);
}

// The page's title and heading named the last log alone, and JSON's
// input all the logs in one string.
TEST(Exports, SeveralLogsAreNamed) {
  TempDir dir;
  const std::string a = dir.Write("day01.log", HpHeader("AAA00001", "a:b") + "x\n");
  const std::string b = dir.Write("day02.log", HpHeader("BBB00002", "b:c") + "y\n");
  const std::string c = dir.Write("day03.log", HpHeader("AAA00001", "a:d") + "z\n");
  ExportOptions titled;
  titled.title = "週報 <1月> & \"その他\"";
  struct Case {
    std::vector<std::string> paths;
    ExportOptions options;
    std::string title, heading;
    std::vector<std::string> input;
  };
  const Case cases[] = {
      {{a, b, c},
       ExportOptions(),
       "day01.log〜day03.log（3件） の発言ランキング（",
       "day01.log〜day03.log（3件） の発言ランキング",
       {a, b, c}},
      {{a}, ExportOptions(), "day01.log の発言ランキング（", "day01.log の発言ランキング", {a}},
      {{"-"}, ExportOptions(), "標準入力 の発言ランキング（", "標準入力 の発言ランキング", {"-"}},
      {{a, "-"},
       ExportOptions(),
       "day01.log〜標準入力（2件） の発言ランキング（",
       "day01.log〜標準入力（2件） の発言ランキング",
       {a, "-"}},
      {{a, b},
       titled,
       "週報 &lt;1月&gt; &amp; &quot;その他&quot;</title>",
       // The dated messages' one day follows the page's own title.
       "週報 &lt;1月&gt; &amp; &quot;その他&quot; <span class=\"span\"><time "
       "datetime=\"1996-12-24\">1996年12月24日</time></span></h1>",
       {a, b}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.heading);
    const std::string html = ExportOfLogs(dir, k.paths, c, ExportFormat::kHtml, k.options);
    EXPECT_NE(std::string::npos, html.find("<title>" + k.title)) << html.substr(0, 600);
    EXPECT_NE(std::string::npos, html.find("<h1>" + k.heading)) << html.substr(0, 2000);
    std::string why;
    EXPECT_TRUE(export_checks::CheckHtml(html, &why)) << why;
    const Json root = ReadJsonOrFail(ExportOfLogs(dir, k.paths, c, ExportFormat::kJson));
    const Json* input = root.Get("input");
    ASSERT_NE(nullptr, input);
    ASSERT_EQ(Json::kArray, input->type);
    std::vector<std::string> got;
    for (const Json& item : input->items) got.push_back(item.text);
    EXPECT_EQ(k.input, got);
  }
}

// Every pair of bytes (but NUL, which ends a C string) at the start of a
// handle and of an ID, in its middle and cut at its end, keeps every form
// valid and every form's texts those of the others; the table is long
// enough to be written on several threads.
TEST(Exports, EveryBytePairInAHandle) {
  std::unique_ptr<CLogAnalyzer> e = MakeEngine();
  ASSERT_TRUE(e->SetMaxPosters(65536));
  ReportSettings s = AllColumns();
  e->m_settings = s;
  int n = 0;
  int prev = 0;
  int64_t times = 0, bytes = 0, lines = 0;
  for (int a = 1; a < 256; ++a) {
    for (int b = 1; b < 256; ++b) {
      const std::string pair = {static_cast<char>(a), static_cast<char>(b)};
      char digits[16];
      snprintf(digits, sizeof digits, "%05d", n);
      PosterRecord& p = e->m_posters[n];
      p = Poster(pair + "x" + digits, pair + "x" + pair, 1 + n % 5);
      times += p.times;
      bytes += p.bytes;
      lines += p.lines;
      // Every third poster was there before, with more or fewer messages.
      if (n % 3 == 0) e->m_prevPosters[prev++] = Poster(p.id, "", 1 + (n * 7) % 9);
      ++n;
    }
  }
  e->m_posterCount = n;
  e->m_totalTimes = static_cast<int32_t>(times);
  e->m_totalBytes = static_cast<int32_t>(bytes);
  e->m_totalLines = static_cast<int32_t>(lines);
  e->m_prevCount = prev;
  e->m_prevTotalTimes = e->m_prevTotalBytes = e->m_prevTotalLines = 1000;
  e->IndexPrevPosters();
  e->SelectColumns();
  TempDir dir;
  std::string why;
  EXPECT_TRUE(export_checks::CheckExportsOf(
      *e, 1, [&dir](const char* name) { return dir.File(name); }, &why))
      << why;
}

// ---- Choosing the format ------------------------------------------------------

TEST(ExportFormat, ByNameAndByExtension) {
  struct Case {
    const char* path;
    ExportFormat format;
  };
  // Only what follows the last point of the file name counts, in either case. A point in a
  // directory's name does not, and an unknown, empty or missing extension means text.
  const Case cases[] = {
      {"ranking.csv", ExportFormat::kCsv},
      {"RANKING.CSV", ExportFormat::kCsv},
      {"a/b.tsv", ExportFormat::kTsv},
      {"x.json", ExportFormat::kJson},
      {"week.html", ExportFormat::kHtml},
      {"week.HTM", ExportFormat::kHtml},
      {"report.txt", ExportFormat::kText},
      {"report", ExportFormat::kText},
      {"csv", ExportFormat::kText},
      {"dir.csv/report", ExportFormat::kText},
      {"report.csv.txt", ExportFormat::kText},
      {"report.html~", ExportFormat::kText},
      {"report.", ExportFormat::kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.format, ExportFormatForPath(c.path));
  }
  // Each name must come back unchanged from the format it was parsed to.
  for (const char* name : {"text", "csv", "tsv", "json", "html"}) {
    ExportFormat f;
    ASSERT_TRUE(ParseExportFormat(name, &f));
    EXPECT_STREQ(name, ExportFormatName(f));
  }
  ExportFormat f;
  // Names given as an option are matched exactly, unlike extensions: capitals are refused, and
  // "htm" is an extension but no name.
  EXPECT_FALSE(ParseExportFormat("CSV", &f));
  EXPECT_FALSE(ParseExportFormat("htm", &f));
}

CliAction Parse(std::vector<const char*> args, CliOptions* o, std::string* error) {
  // The parser expects the program's name in front, as in argv; `args` is a copy, so the caller's
  // list stays as it was.
  args.insert(args.begin(), "dovi-cli");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(ExportFormat, CommandLine) {
  struct Case {
    std::vector<const char*> args;
    ExportFormat format;
  };
  // Without the option the output's extension decides. Both spellings of the option are read, and
  // of two the later one holds.
  const Case cases[] = {
      {{"in.log", "out.txt"}, ExportFormat::kText},
      {{"in.log", "out.html"}, ExportFormat::kHtml},
      {{"--format", "csv", "in.log", "out.txt"}, ExportFormat::kCsv},
      {{"--format=text", "in.log", "out.json"}, ExportFormat::kText},  // the option wins
      {{"--format", "json", "--format", "tsv", "in.log", "out"}, ExportFormat::kTsv},
  };
  for (const Case& c : cases) {
    // New options for each case, so that no format is left over from the one before.
    CliOptions o;
    std::string error;
    ASSERT_EQ(CliAction::kRun, Parse(c.args, &o, &error)) << error;
    EXPECT_EQ(c.format, o.format) << c.args.back();
    EXPECT_FALSE(o.summary);
    EXPECT_FALSE(o.strict);
  }
  CliOptions o;
  std::string error;
  ASSERT_EQ(CliAction::kRun, Parse({"--summary", "--strict", "in.log", "out"}, &o, &error));
  EXPECT_TRUE(o.summary);
  EXPECT_TRUE(o.strict);
  EXPECT_EQ(CliAction::kUsageError, Parse({"--format", "xml", "in.log", "out"}, &o, &error));
  // The message has to quote the value that was refused.
  EXPECT_NE(std::string::npos, error.find("xml"));
  // Here the option comes last and its value is missing.
  EXPECT_EQ(CliAction::kUsageError, Parse({"in.log", "out", "--format"}, &o, &error));
}

// The exports' choices on the command line: the title and the mark, and
// --output-encoding cp932, which writes CSV and TSV in CP932 but cannot
// be had for JSON or the page. A choice the format cannot honour is a
// usage error rather than dropped.
TEST(ExportFormat, CommandLineChoices) {
  struct Case {
    std::vector<const char*> args;
    const char* error;  // null: the run goes ahead with the rest
    bool cp932, mark;
    const char* title;
    PageLanguage language = PageLanguage::kJapanese;
  };
  const PageLanguage en = PageLanguage::kEnglish;
  const Case cases[] = {
      {{"in.log", "out.csv"}, nullptr, false, true, ""},
      {{"--no-bom", "in.log", "out.csv"}, nullptr, false, false, ""},
      {{"--no-bom", "in.log", "out.json"}, nullptr, false, false, ""},  // JSON has none anyway
      {{"--output-encoding", "cp932", "in.log", "out.csv"}, nullptr, true, true, ""},
      {{"--output-encoding=cp932", "--format", "tsv", "in.log", "out"}, nullptr, true, true, ""},
      {{"--output-encoding", "utf-8", "in.log", "out.tsv"}, nullptr, false, true, ""},
      {{"--output-encoding", "utf-8", "--output-encoding", "cp932", "in.log", "out.csv"},
       nullptr,
       true,
       true,
       ""},
      // The text report's own encoding.
      {{"--output-encoding", "cp932", "in.log", "out.txt"}, nullptr, false, true, ""},
      {{"--output-encoding", "cp932", "in.log", "out.json"},
       "--output-encoding cp932 applies to the text report, CSV and TSV; JSON is always UTF-8",
       false,
       true,
       ""},
      {{"--output-encoding", "cp932", "--format=html", "in.log", "out"},
       "--output-encoding cp932 applies to the text report, CSV and TSV; the HTML page is always "
       "UTF-8",
       false,
       true,
       ""},
      {{"--output-encoding", "cp932", "--output-encoding", "utf-8", "in.log", "out.html"},
       nullptr,
       false,
       true,
       ""},
      {{"--title", "週報", "in.log", "out.html"}, nullptr, false, true, "週報"},
      {{"--title=A", "--title", "B", "in.log", "out.htm"}, nullptr, false, true, "B"},
      {{"--title", "週報", "in.log", "out.csv"},
       "--title applies to the HTML page only",
       false,
       true,
       ""},
      {{"--title", "", "in.log", "out.html"},
       "--title takes a text of one character or more, not ''",
       false,
       true,
       ""},
      {{"in.log", "out.html", "--title"}, "option '--title' needs a value", false, true, ""},
      // English is the page's alone; Japanese, its default, is every form's.
      {{"--lang", "en", "in.log", "out.html"}, nullptr, false, true, "", en},
      {{"--lang=EN", "--format", "html", "in.log", "out"}, nullptr, false, true, "", en},
      {{"--lang", "en", "--lang", "Ja", "in.log", "out.html"}, nullptr, false, true, ""},
      {{"--lang", "ja", "in.log", "out.json"}, nullptr, false, true, ""},
      {{"--lang", "en", "in.log", "out.csv"},
       "--lang en applies to the HTML page only",
       false,
       true,
       ""},
      {{"--lang", "en", "in.log", "out.txt"},
       "--lang en applies to the HTML page only",
       false,
       true,
       ""},
      {{"--lang", "fr", "in.log", "out.html"}, "--lang takes ja or en, not 'fr'", false, true, ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const char* a : c.args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    CliOptions o;
    std::string error;
    const CliAction action = Parse(c.args, &o, &error);
    if (c.error != nullptr) {
      EXPECT_EQ(CliAction::kUsageError, action);
      EXPECT_EQ(c.error, error);
      continue;
    }
    ASSERT_EQ(CliAction::kRun, action) << error;
    EXPECT_EQ(c.cp932, o.exportOptions.cp932);
    EXPECT_EQ(c.mark, o.exportOptions.byteOrderMark);
    EXPECT_EQ(c.title, o.exportOptions.title);
    EXPECT_EQ(c.language, o.exportOptions.language);
  }
}

}  // namespace
