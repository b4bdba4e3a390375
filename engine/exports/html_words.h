// The HTML page's own words in its two languages, Japanese (the default)
// and English: headings, labels, the figures of its footer, and dates as
// each language writes them. Every text is UTF-8 and, where it holds a
// name from outside (a log's path, a handle), takes that name escaped.
#ifndef DOVI_ENGINE_EXPORTS_HTML_WORDS_H
#define DOVI_ENGINE_EXPORTS_HTML_WORDS_H

#include <cstdint>
#include <ctime>
#include <string>

#include "engine/base/column_vocabulary.h"
#include "engine/exports/export_format.h"
#include "engine/time/time_tally.h"

// A text for the page with &, <, >, " and ' written as entities and
// control characters as U+FFFD.
void AppendHtmlEscaped(std::string* out, const std::string& text);
std::string HtmlEscaped(const std::string& text);
// A count with a comma every three digits, and a sign when asked.
void AppendGrouped(int64_t v, bool sign, std::string* out);
std::string Grouped(int64_t v, bool sign);

class PageWords {
 public:
  explicit PageWords(PageLanguage language) : en_(language == PageLanguage::kEnglish) {}
  bool English() const { return en_; }
  const char* Lang() const { return en_ ? "en" : "ja"; }

  // ---- The ranking ----
  // `name` is escaped already.
  std::string Title(const std::string& name, const std::string& date) const;
  std::string Heading(const std::string& name) const;
  // The day of the run, in the zone of the machine: 2026年1月5日, 5 January 2026.
  std::string RunDate(std::time_t date) const;
  // The line under the heading: the run's date (as HTML), the ranking key,
  // and the previous report's name (escaped) when comparing.
  std::string MetaLine(const std::string& dateHtml, const std::string& key, bool comparing,
                       const std::string& previous) const;
  // A column's name: Japanese as the report's (`japanese`), or English.
  std::string ColumnLabel(ColumnKind kind, const std::string& japanese) const;
  std::string BarLabel(const std::string& key) const;
  std::string TotalsPosters(int64_t n, bool sign) const;
  const char* Total() const { return en_ ? "Total" : "合計"; }
  const char* NoPosters() const { return en_ ? "No posters" : "投稿者はいません"; }
  const char* StandardInput() const { return en_ ? "standard input" : "標準入力"; }
  std::string LogsName(const std::string& first, const std::string& last, size_t logs) const;

  // ---- The footer ----
  const char* AboutHeading() const { return en_ ? "About this count" : "この集計について"; }
  const char* MessagesFound() const { return en_ ? "Messages found" : "見つかった発言"; }
  std::string MessagesFoundValue(int64_t all, int64_t numbered, int64_t hp) const;
  const char* Posters() const { return en_ ? "Posters" : "投稿者"; }
  std::string PostersValue(int64_t n) const;
  const char* Dropped() const {
    return en_ ? "Posters the table had no room for" : "表に入りきらなかった投稿者";
  }
  std::string DroppedValue(int64_t posters, bool exact, int64_t messages) const;
  const char* Lead() const {
    return en_ ? "Text before the first header" : "最初の見出しより前の本文";
  }
  std::string LeadValue(int64_t lines, int64_t bytes) const;
  const char* Read() const { return en_ ? "Lines read" : "読んだ行"; }
  std::string ReadValue(int64_t lines, int64_t bytes) const;
  const char* Comparison() const {
    return en_ ? "Comparison with the previous report" : "前回との比較";
  }
  const char* NoComparison() const { return en_ ? "none" : "なし"; }
  std::string Compared(const std::string& previous, int64_t read, int64_t matched) const;
  std::string NoRows(const std::string& previous) const;
  std::string NoTotals(const std::string& previous) const;
  const char* ColumnsOff() const {
    return en_ ? "Columns the previous report lacks" : "前回にない列";
  }
  const char* ListSeparator() const { return en_ ? ", " : "・"; }
  std::string ColumnsOffValue(const std::string& list) const;
  std::string MadeWith(const std::string& generator) const;

  // ---- Dates of the log's own clock, by day number ----
  // 1996年3月1日, 1 March 1996.
  std::string LongDate(int64_t day) const;
  // The period from `first` to `last` as HTML, each end in a time
  // element: 1996年3月1日〜3月31日 (the year once within one year),
  // 1 March 1996 – 31 March 1996; one day alone where they are the same.
  std::string PeriodHtml(int64_t first, int64_t last) const;
  // A day in a table's cell: 3月1日 or 1 Mar, with the year where asked.
  std::string CellDate(int64_t day, bool withYear) const;

  // ---- The time views ----
  const char* TimesHeading() const { return en_ ? "When people wrote" : "いつ書かれたか"; }
  std::string DatedNote(int64_t dated, int64_t undated) const;
  const char* ByHour() const { return en_ ? "Messages by hour of day" : "時刻別の発言数"; }
  const char* ByWeekday() const { return en_ ? "Messages by weekday" : "曜日別の発言数"; }
  const char* ByDay() const { return en_ ? "Messages by day" : "日別の発言数"; }
  const char* ByMonth() const { return en_ ? "Messages by month" : "月別の発言数"; }
  // The headings of the poster's first and last message and its chart.
  const char* FirstMessage() const { return en_ ? "First message" : "最初の発言"; }
  const char* LastMessage() const { return en_ ? "Last message" : "最後の発言"; }
  const char* PosterChart(bool byMonth) const {
    return byMonth ? (en_ ? "By month" : "月別の発言") : (en_ ? "By day" : "日別の発言");
  }
  // The label of a poster's chart: its unit and its largest count.
  std::string PosterChartLabel(bool byMonth, int32_t most) const;
  // "12件", "12 messages".
  std::string Messages(int64_t n) const;
  std::string HourBar(int hour, int64_t n) const;
  // Monday 0 to Sunday 6.
  const char* WeekdayShort(int weekday) const;
  std::string WeekdayBar(int weekday, int64_t n) const;
  std::string DayBar(int64_t day, int64_t n) const;
  std::string MonthBar(int64_t monthKey, int64_t n) const;
  // The timeline's axis: a day, a month, a year.
  std::string DayTick(int64_t day) const;
  std::string MonthTick(int64_t monthKey) const;
  std::string YearTick(int year) const;

  // ---- The periods ranked on their own ----
  std::string PeriodsHeading(PeriodKind kind) const;
  const char* PeriodsNote() const;
  std::string PeriodName(PeriodKind kind, int64_t key) const;
  const char* Change() const { return en_ ? "Change" : "変動"; }

 private:
  bool en_;
};

#endif  // DOVI_ENGINE_EXPORTS_HTML_WORDS_H
