// CSV (RFC 4180) and TSV: a header row of the columns' field names, one row
// per poster in rank order, and the totals line as the last row, with an
// empty ID and the handle "total" as the text report shows it.
#include "engine/exports/export_writer.h"

namespace {

// Quotes a field that holds a comma, a quote or a line break, doubling its
// quotes; also one with a blank at either end, which some readers trim.
void AppendCsvField(const std::string& f, std::string* out) {
  bool quote = f.find_first_of(",\"\r\n") != std::string::npos ||
               (!f.empty() && (f.front() == ' ' || f.back() == ' '));
  if (!quote) {
    *out += f;
    return;
  }
  *out += '"';
  for (char c : f) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

// TSV has no quoting: a tab or a line break in a field becomes a blank.
void AppendTsvField(const std::string& f, std::string* out) {
  for (char c : f) *out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
}

// The header row, the rows and the totals row, fields joined by
// `separator`, each text through `append`; numbers are digits, which
// neither form changes, and a missing value is empty. A run that compares
// adds the column "new": 1 for a poster the previous report does not
// have, else 0.
class DelimitedForm : public ExportForm {
 public:
  using AppendField = void (*)(const std::string& field, std::string* out);
  DelimitedForm(const ExportTable& table, char separator, AppendField append)
      : table_(table), separator_(separator), append_(append) {}

  void Head(std::string* out) const override {
    for (size_t j = 0; j < table_.columns.size(); ++j) {
      if (j > 0) *out += separator_;
      append_(table_.columns[j].info->key, out);
    }
    if (table_.comparing) {
      if (!table_.columns.empty()) *out += separator_;
      append_("new", out);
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
        case ExportValue::kText: append_(v.text, out); break;
        case ExportValue::kNone: break;
      }
    }
  }

  const ExportTable& table_;
  const char separator_;
  const AppendField append_;
};

}  // namespace

std::unique_ptr<ExportForm> MakeCsvForm(const ExportTable& table) {
  return std::make_unique<DelimitedForm>(table, ',', AppendCsvField);
}

std::unique_ptr<ExportForm> MakeTsvForm(const ExportTable& table) {
  return std::make_unique<DelimitedForm>(table, '\t', AppendTsvField);
}
