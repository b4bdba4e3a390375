// CSV (RFC 4180) and TSV: a header row of the columns' field names, one row
// per poster in rank order, and the totals line as the last row, with an
// empty ID and the handle "total" as the text report shows it.
#include "engine/exports/export_writer.h"

namespace {

// The cell as a plain field: numbers as digits, a missing value empty.
std::string Field(const ExportValue& v) {
  switch (v.kind) {
    case ExportValue::kInt: return std::to_string(v.number);
    case ExportValue::kDecimal:
    case ExportValue::kText: return v.text;
    case ExportValue::kNone: break;
  }
  return std::string();
}

// Quotes a field that holds a comma, a quote or a line break, doubling its
// quotes; also one with a blank at either end, which some readers trim.
std::string CsvField(const std::string& f) {
  bool quote = f.find_first_of(",\"\r\n") != std::string::npos ||
               (!f.empty() && (f.front() == ' ' || f.back() == ' '));
  if (!quote) return f;
  std::string q = "\"";
  for (char c : f) {
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

// TSV has no quoting: a tab or a line break in a field becomes a blank.
std::string TsvField(const std::string& f) {
  std::string t = f;
  for (char& c : t) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return t;
}

// The header row, the rows and the totals row, each field through
// `encode`, fields joined by `separator`. A run that compares adds the
// column "new": 1 for a poster the previous report does not have, else 0.
template <class Encode>
void WriteDelimited(const ExportTable& t, char separator, Encode encode, std::string* out) {
  auto line = [&](const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) *out += separator;
      *out += encode(fields[i]);
    }
    *out += '\n';
  };
  std::vector<std::string> fields;
  for (const ExportColumn& c : t.columns) fields.push_back(c.key);
  if (t.comparing) fields.push_back("new");
  line(fields);
  for (const ExportRow& r : t.rows) {
    fields.clear();
    for (const ExportValue& v : r.cells) fields.push_back(Field(v));
    if (t.comparing) fields.push_back(r.isNew ? "1" : "0");
    line(fields);
  }
  fields.clear();
  for (const ExportValue& v : t.totals.cells) fields.push_back(Field(v));
  if (t.comparing) fields.push_back("");
  line(fields);
}

}  // namespace

void WriteCsv(const ExportTable& table, std::string* out) {
  WriteDelimited(table, ',', CsvField, out);
}

void WriteTsv(const ExportTable& table, std::string* out) {
  WriteDelimited(table, '\t', TsvField, out);
}
