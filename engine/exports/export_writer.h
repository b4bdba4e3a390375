// The exports: the ranking of a run in CSV, TSV, JSON or one HTML page, in
// UTF-8 (CSV and TSV also in CP932). They hold what the text report of the
// same run shows (its columns, its ranking, its numbers and its totals),
// each cell taken from the same Ranking::Value as the report's; only the
// form differs. None is read back as a previous report.
//
// A form writes the file in three steps: its head, one row per poster
// (many rows side by side on several threads, as the report's are), and
// its foot with the totals.
#ifndef DOVI_ENGINE_EXPORTS_EXPORT_WRITER_H
#define DOVI_ENGINE_EXPORTS_EXPORT_WRITER_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/column_vocabulary.h"
#include "engine/base/iconv_converter.h"
#include "engine/exports/export_format.h"
#include "engine/report/ranking_cells.h"
#include "engine/run/log_analyzer.h"
#include "engine/table/run_summary.h"
#include "engine/time/time_tally.h"

// Shift-JIS (CP932) bytes as UTF-8, through one conversion kept for the
// converter's life and opened when the first byte beyond ASCII comes; a
// byte that does not begin a character that converts becomes U+FFFD. One
// thread's: each thread that converts has its own.
class Utf8FromCp932 {
 public:
  // Appends the conversion of `size` bytes to `out`.
  void Append(const char* bytes, size_t size, std::string* out);
  std::string Convert(const char* bytes, size_t size) {
    std::string out;
    Append(bytes, size, &out);
    return out;
  }

 private:
  IconvConverter cd_;
  bool failed_ = false;  // the library has no such conversion
};

// One cell: a whole number, a figure with one decimal as the report prints
// it, a text, or nothing (a comparison value of a poster the previous
// report does not have).
struct ExportValue {
  enum Kind { kNone, kInt, kDecimal, kText };
  Kind kind = kNone;
  int64_t number = 0;  // kInt
  std::string text;    // kDecimal: the figure ("150.5"); kText: UTF-8, or CP932
                       // where the table's texts are
  std::string raw;     // kText: the bytes as the report holds them
};

struct ExportColumn {
  int32_t kind;              // a ColumnKind
  const ColumnInfo* info;    // its row of the column vocabulary
  const std::string* label;  // its full name, UTF-8
};

struct ExportRow {
  std::vector<ExportValue> cells;  // one per column
  bool isNew = false;              // compared, and not in the previous report
  double keyShare = 0.0;           // share of the ranking key in percent
  // The poster's dated messages in the whole run, where the run read
  // dates: first and last, and the days with one (0 for none, and then no
  // first or last). A period's row and the totals have none of their own.
  PosterTimes times{{0}, {0}, 0};
};

// One poster in the ranking of one period: its rank there, its row in
// the ranking of the whole run, and its ID, handle (those of the whole
// run) and counts in the period.
struct ExportPeriodPoster {
  int32_t rank;    // from 1
  int32_t runRow;  // the rank in the whole run - 1, for ExportTable::Row
  int32_t messages, bytes, lines;
};

// A period ranked on its own, as the whole run is: descending keys, and
// among posters equal in both keys the later first message in the period
// first, the order the ranking of a log of the period's messages alone
// would have.
struct ExportPeriod {
  std::string name;  // "1996-03", "1996-W09" or "1996-03-01"
  int64_t key;       // orders the periods: PeriodKeyOf
  std::vector<ExportPeriodPoster> posters;
  PosterRecord totals;  // no ID, the handle "total", the sums of the posters
};

// The dated messages of the run along its days, from the first dated
// message's day to the last's, or along its months where those are more
// than 100 days: the unit the page's timeline and each poster's small
// chart share.
struct ExportTimeline {
  bool byMonth = false;
  int64_t start = 0;            // the first day number, or the first MonthKey
  std::vector<int64_t> counts;  // messages in each day or month from `start` on
};

// A poster's messages in one day or month of the timeline: `at` counts
// from the timeline's start.
struct TimelinePoint {
  int32_t at;
  int32_t messages;
};

// A log of the run: its path as it was given, and whether it is standard
// input ("-" given to RunLogs).
struct ExportLog {
  std::string path;
  bool standardInput;
};

// What an export shows of a run: the run's description, its columns and
// totals, and its rows, each made when a form writes it.
class ExportTable {
 public:
  // The table of a run whose posters are ranked, previous report read and
  // columns selected, as WriteReport(withPrev) would write it. With
  // `textsInCp932` the IDs and handles keep the CP932 bytes of the engine,
  // a byte that does not begin a character that converts made a geta mark,
  // in place of their conversion to UTF-8.
  ExportTable(const CLogAnalyzer& engine, int withPrev, const ReportSettings& given,
              const std::vector<ExportLog>& logs, const char* prevPath, std::time_t date,
              const ExportOptions& options, bool textsInCp932);
  ExportTable(const ExportTable&) = delete;
  ExportTable& operator=(const ExportTable&) = delete;

  std::string generator;        // "Dovi 1.30"
  std::vector<ExportLog> logs;  // the paths in UTF-8
  ExportOptions options;
  bool textsInCp932 = false;
  std::string previous;  // the previous report's path, UTF-8; empty if none
  bool hasPrevious = false;
  bool comparing = false;  // the run compares: rows can be new
  ReportSettings settings{};
  std::time_t date = 0;
  RunSummary summary;
  std::vector<ExportColumn> columns;
  ExportRow totals;  // the totals line's cells

  // The time views, where the run read dates, else null: the counts by
  // hour, weekday, day and month, the first and last message.
  const TimeTally* times = nullptr;
  // The kind of the periods ranked on their own (0 for none: no --by),
  // and those periods, in time order.
  unsigned periodKind = 0;
  std::vector<ExportPeriod> periods;
  // The timeline, where a message is dated (else no counts), and where the
  // run kept each poster's days (the page's runs) the points of the poster
  // of rank i + 1 in it, in time order, days or months with a message
  // only.
  ExportTimeline timeline;
  const TimelinePoint* PointsBegin(int i) const { return pointsOfRow(i, 0); }
  const TimelinePoint* PointsEnd(int i) const { return pointsOfRow(i, 1); }
  bool HasPoints() const { return !pointsBegin_.empty(); }

  // The posters ranked, and the row of the poster of rank i + 1, its texts
  // converted by `utf8`; `row` may be reused. Safe on several threads at
  // once, each with a converter and a row of its own.
  int rows() const { return ranking_.rows(); }
  void Row(int i, Utf8FromCp932& utf8, ExportRow* row) const;
  // The cells of the poster at `index` in `period`, in the columns of the
  // whole run: its rank in the period, its ID and handle, its counts and
  // figures per message, its share of the period's ranking key; the
  // comparison's columns have no value. With `index` -1, the period's
  // totals line: no ID, the handle "total", the posters as its rank.
  void PeriodCells(const ExportPeriod& period, int index, Utf8FromCp932& utf8,
                   ExportRow* row) const;
  // The ID and the handle of the poster of rank runRow + 1, shown in a
  // period, as the text cells show them, whichever columns the table has.
  const std::string& PeriodIdText(int runRow) const;
  const std::string& PeriodHandleText(int runRow) const;

  // The largest share of the ranking key among the rows; 0 with none.
  double TopShare() const;
  // The full name of any column kind, UTF-8.
  const std::string& Label(ColumnKind kind) const { return labels_[kind]; }

 private:
  // The cells of `line`; with `period`, a line of that period's ranking,
  // its shares taken of the period's totals.
  // `runRow` the whole run's row of a period's poster, whose texts are
  // converted already.
  void Fill(const RankingLine& line, Utf8FromCp932& utf8, ExportRow* row,
            const ExportPeriod* period = nullptr, int runRow = -1) const;
  void FillText(const char* bytes, bool handle, Utf8FromCp932& utf8, ExportValue* cell) const;
  void RankPeriods(SortKey key);
  void ConvertPeriodTexts(size_t threads);
  void MakeTimeline();
  const TimelinePoint* pointsOfRow(int i, int end) const {
    return points_.data() + pointsBegin_[static_cast<size_t>(i + end)];
  }

  const Ranking ranking_;
  const PosterRecord* posters_;  // the ranked table
  const RunTimes* runTimes_;
  // The texts of the posters the periods show: their index by the whole
  // run's row (-1 for none), and the converted IDs and handles.
  std::vector<int32_t> textOfRow_;
  std::vector<std::string> idTexts_, handleTexts_;
  // Each row's points: those of row i from pointsBegin_[i] to
  // pointsBegin_[i + 1]; empty where the run kept no poster's days.
  std::vector<size_t> pointsBegin_;
  std::vector<TimelinePoint> points_;
  std::string labels_[kColumnKinds];
};

// One export's form, made for its table, which must outlive it.
class ExportForm {
 public:
  virtual ~ExportForm() = default;
  // Each appends its part of the file to `out`, with LF line ends (the
  // output stream writes each as CR LF): what comes before the rows, the
  // row of rank index + 1, and the totals and what follows them. Row may
  // be called on several threads at once.
  virtual void Head(std::string* out) const = 0;
  virtual void Row(int index, const ExportRow& row, std::string* out) const = 0;
  virtual void Foot(std::string* out) const = 0;
  // Where periods are ranked on their own, after the foot: the line of
  // the poster at `index` in period `k` of the table's periods, or with
  // `index` -1 the period's totals line, each period's posters and then
  // its totals; `row` is room for its cells. Called on several threads at
  // once, in no order, each with a converter and a row of its own.
  virtual void PeriodLine(size_t k, int index, Utf8FromCp932& utf8, ExportRow* row,
                          std::string* out) const {
    (void)k, (void)index, (void)utf8, (void)row, (void)out;
  }
  // Whether the form has PeriodLine's lines.
  virtual bool WritesPeriods() const { return false; }
  // What follows the periods, the end of the file; nothing unless a form
  // has it.
  virtual void End(std::string* out) const { (void)out; }
};

std::unique_ptr<ExportForm> MakeCsvForm(const ExportTable& table);
std::unique_ptr<ExportForm> MakeTsvForm(const ExportTable& table);
std::unique_ptr<ExportForm> MakeJsonForm(const ExportTable& table);
std::unique_ptr<ExportForm> MakeHtmlForm(const ExportTable& table);
// The form of `format`; null for the text report.
std::unique_ptr<ExportForm> MakeExportForm(ExportFormat format, const ExportTable& table);

// The number `v` in decimal digits, a minus sign before a negative one.
void AppendInteger(int64_t v, std::string* out);
// The figure `v` with one decimal, as printf's "%.1f" writes it.
void AppendDecimal(double v, std::string* out);

// UTF-8 with every byte that is not part of a well-formed sequence
// replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);

// CP932 bytes with every byte that does not begin a character that
// converts (where Utf8FromCp932 writes U+FFFD) replaced by the geta mark
// (81 AC), appended to `out`.
void AppendCp932Characters(const char* bytes, size_t size, std::string* out);

// The name an HTML page gives the logs of its run, in the page's language
// (Japanese below; English names standard input "standard input" and
// several logs "day01.log – day30.log (30 logs)"). A log is named by its
// file name (the part after the last slash), standard input as 標準入力.
// One log is its name; several are the first's and the last's names and
// their count, day01.log〜day30.log（30件）, and where the first and the
// last have the same file name, each is named with its folder as well,
// 2026-01/forum.log〜2026-03/forum.log（3件）.
std::string PageNameOfLogs(const std::vector<ExportLog>& logs,
                           PageLanguage language = PageLanguage::kJapanese);

#endif  // DOVI_ENGINE_EXPORTS_EXPORT_WRITER_H
