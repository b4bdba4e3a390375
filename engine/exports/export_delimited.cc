// CSV (RFC 4180) and TSV: a header row of the columns' field names, one row
// per poster in rank order, and the totals line as the last row, with an
// empty ID and the handle "total" as the text report shows it. Where the
// run read dates, every row ends in the fields first, last and
// active_days: the poster's first and last dated message and its days
// with one; in the totals row the run's first and last and its days with
// a message. Where periods are ranked on their own (--by), every row
// begins with the field period, empty in the rows of the whole run, and
// after them come the rows of each period in turn, its posters ranked in
// it and its totals row, each with the period's name; their first, last
// and active_days are empty, and so are the comparison's fields.
//
// Both are opened by spreadsheets, which obey what a cell says: a text
// that begins with "=", "+", "-" or "@" (or a tab or a CR, which some of
// them skip first) is taken as a formula, and a control byte reaches the
// screen. So a text cell (an ID or a handle: the column vocabulary's text
// columns, whose values come from the log) that begins with one of those
// gets an apostrophe before it, which spreadsheets take as "this is text"
// and do not show, and its control bytes are written as U+FFFD (the geta
// mark in CP932), as the HTML page writes them. Numbers are never changed:
// a change of -3 stays -3.
#include "engine/exports/export_writer.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool NeedsApostrophe(const std::string& text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
  }
}

// The header row, the rows and the totals row, fields joined by a comma
// (quoted where needed) or a tab; numbers are digits, which neither form
// changes, and a missing value is empty. A run that compares adds the
// column "new": 1 for a poster the previous report does not have, else 0.
class DelimitedForm : public ExportForm {
 public:
  DelimitedForm(const ExportTable& table, bool csv)
      : table_(table),
        csv_(csv),
        separator_(csv ? ',' : '\t'),
        replacement_(table.textsInCp932 ? "\x81\xAC" : "\xEF\xBF\xBD"),
        byteOrderMark_(!table.textsInCp932 && table.options.byteOrderMark),
        byPeriod_(table.periodKind != 0) {}

  void Head(std::string* out) const override {
    if (byteOrderMark_) *out += kByteOrderMark;
    if (byPeriod_) {
      AppendText("period", out);
      *out += separator_;
    }
    for (size_t j = 0; j < table_.columns.size(); ++j) {
      if (j > 0) *out += separator_;
      AppendText(table_.columns[j].info->key, out);
    }
    if (table_.comparing) {
      if (!table_.columns.empty()) *out += separator_;
      AppendText("new", out);
    }
    if (table_.times != nullptr) {
      for (const char* name : {"first", "last", "active_days"}) {
        *out += separator_;
        AppendText(name, out);
      }
    }
    *out += '\n';
  }

  void Row(int, const ExportRow& row, std::string* out) const override {
    if (byPeriod_) *out += separator_;
    Cells(row, out);
    if (table_.comparing) {
      if (!row.cells.empty()) *out += separator_;
      *out += row.isNew ? '1' : '0';
    }
    if (table_.times != nullptr) {
      const bool dated = row.times.activeDays > 0;
      Times(dated, row.times.first, dated, row.times.last, row.times.activeDays, out);
    }
    *out += '\n';
  }

  void Foot(std::string* out) const override {
    if (byPeriod_) *out += separator_;
    Cells(table_.totals, out);
    if (table_.comparing && !table_.totals.cells.empty()) *out += separator_;
    if (table_.times != nullptr) {
      const TimeTally& t = *table_.times;
      const bool dated = t.dated() > 0;
      Times(dated, t.first(), dated, t.last(), t.DaysWithMessages(), out);
    }
    *out += '\n';
  }

  bool WritesPeriods() const override { return true; }

  // A period's row: its name, then the cells as the whole run's.
  void PeriodLine(size_t k, int index, Utf8FromCp932& utf8, ExportRow* row,
                  std::string* out) const override {
    const ExportPeriod& p = table_.periods[k];
    table_.PeriodCells(p, index, utf8, row);
    AppendText(p.name, out);
    *out += separator_;
    Cells(*row, out);
    if (table_.comparing && !row->cells.empty()) *out += separator_;
    Times(false, {0}, false, {0}, -1, out);
    *out += '\n';
  }

 private:
  // The fields first, last and active_days; a time or a count left out is
  // an empty field.
  void Times(bool firstGiven, LocalTime first, bool lastGiven, LocalTime last, int64_t days,
             std::string* out) const {
    char text[kIsoTimeSize];
    *out += separator_;
    if (firstGiven) {
      WriteIsoTime(first, text);
      *out += text;
    }
    *out += separator_;
    if (lastGiven) {
      WriteIsoTime(last, text);
      *out += text;
    }
    *out += separator_;
    if (days >= 0) AppendInteger(days, out);
  }

  void Cells(const ExportRow& row, std::string* out) const {
    for (size_t j = 0; j < row.cells.size(); ++j) {
      if (j > 0) *out += separator_;
      const ExportValue& v = row.cells[j];
      switch (v.kind) {
        case ExportValue::kInt: AppendInteger(v.number, out); break;
        case ExportValue::kDecimal: *out += v.text; break;
        case ExportValue::kText: AppendText(v.text, out); break;
        case ExportValue::kNone: break;
      }
    }
  }

  // A text as a field: the apostrophe where it needs one, then its bytes,
  // control bytes replaced. In CSV a tab, a CR and an LF stay, and the
  // field is quoted where it holds a comma, a quote or a line break, or a
  // blank at either end, which some readers trim, its quotes doubled. TSV
  // has no quoting: a tab or a line break becomes a blank. Written
  // straight into `out`, as rows are written on several threads at once.
  void AppendText(const std::string& text, std::string* out) const {
    const bool apostrophe = NeedsApostrophe(text);
    const bool quote = csv_ && (text.find_first_of(",\"\r\n") != std::string::npos ||
                                (!apostrophe && !text.empty() && text.front() == ' ') ||
                                (!text.empty() && text.back() == ' '));
    if (quote) *out += '"';
    if (apostrophe) *out += '\'';
    for (char ch : text) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c == '\t' || c == '\r' || c == '\n') {
        *out += csv_ ? ch : ' ';
      } else if (IsControl(c)) {
        *out += replacement_;
      } else {
        if (ch == '"' && quote) *out += '"';
        *out += ch;
      }
    }
    if (quote) *out += '"';
  }

  const ExportTable& table_;
  const bool csv_;
  const char separator_;
  const char* const replacement_;
  const bool byteOrderMark_;
  const bool byPeriod_;
};

}  // namespace

std::unique_ptr<ExportForm> MakeCsvForm(const ExportTable& table) {
  return std::make_unique<DelimitedForm>(table, true);
}

std::unique_ptr<ExportForm> MakeTsvForm(const ExportTable& table) {
  return std::make_unique<DelimitedForm>(table, false);
}
