// CSV (RFC 4180) and TSV: a header row of the columns' field names, one row
// per poster in rank order, and the totals line as the last row, with an
// empty ID and the handle "total" as the text report shows it.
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
        byteOrderMark_(!table.textsInCp932 && table.options.byteOrderMark) {}

  void Head(std::string* out) const override {
    if (byteOrderMark_) *out += kByteOrderMark;
    for (size_t j = 0; j < table_.columns.size(); ++j) {
      if (j > 0) *out += separator_;
      AppendText(table_.columns[j].info->key, out);
    }
    if (table_.comparing) {
      if (!table_.columns.empty()) *out += separator_;
      AppendText("new", out);
    }
    *out += '\n';
  }

  void Row(int, const ExportRow& row, std::string* out) const override {
    Cells(row, out);
    if (table_.comparing) {
      if (!row.cells.empty()) *out += separator_;
      *out += row.isNew ? '1' : '0';
    }
    *out += '\n';
  }

  void Foot(std::string* out) const override {
    Cells(table_.totals, out);
    if (table_.comparing && !table_.totals.cells.empty()) *out += separator_;
    *out += '\n';
  }

 private:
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
};

}  // namespace

std::unique_ptr<ExportForm> MakeCsvForm(const ExportTable& table) {
  return std::make_unique<DelimitedForm>(table, true);
}

std::unique_ptr<ExportForm> MakeTsvForm(const ExportTable& table) {
  return std::make_unique<DelimitedForm>(table, false);
}
