// The exports: the ranking of a run in CSV, TSV, JSON or one HTML page, in
// UTF-8. They hold what the text report of the same run shows (its
// columns, its ranking, its numbers and its totals) taken from one table
// built the way the report writer builds its lines; only the form differs.
// None is read back as a previous report.
#ifndef DOVI_ENGINE_EXPORTS_EXPORT_WRITER_H
#define DOVI_ENGINE_EXPORTS_EXPORT_WRITER_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "engine/run/log_analyzer.h"
#include "engine/table/run_summary.h"

// One cell: a whole number, a figure with one decimal as the report prints
// it, a text, or nothing (a comparison value of a poster the previous
// report does not have).
struct ExportValue {
  enum Kind { kNone, kInt, kDecimal, kText };
  Kind kind = kNone;
  int64_t number = 0;  // kInt
  std::string text;    // kDecimal: the figure ("150.5"); kText: UTF-8
  std::string raw;     // kText: the bytes as the report holds them
};

struct ExportColumn {
  int32_t kind;       // a ColumnKind
  const char* key;    // English field name: "messages", "bytes_change"
  std::string label;  // the column's Japanese name, UTF-8
};

struct ExportRow {
  std::vector<ExportValue> cells;  // one per column
  bool isNew = false;              // compared, and not in the previous report
  double keyShare = 0.0;           // share of the ranking key in percent
};

struct ExportTable {
  std::string generator;  // "Dovi 1.30"
  std::string input;      // the log's path, UTF-8
  std::string previous;   // the previous report's path, UTF-8; empty if none
  bool hasPrevious = false;
  bool comparing = false;  // the run compares: rows can be new
  ReportSettings settings{};
  std::time_t date = 0;
  std::vector<ExportColumn> columns;
  std::vector<ExportRow> rows;  // rank order
  ExportRow totals;             // the totals line's cells
  RunSummary summary;
};

// The table of a run whose posters are ranked, previous report read and
// columns selected, as WriteReport(withPrev) would write it.
void BuildExportTable(const CLogAnalyzer& engine, int withPrev, const ReportSettings& given,
                      const char* inputPath, const char* prevPath, std::time_t date,
                      ExportTable* table);

// Each appends the whole file to `out`, with LF line ends (the output
// stream writes each as CR LF).
void WriteCsv(const ExportTable& table, std::string* out);
void WriteTsv(const ExportTable& table, std::string* out);
void WriteJson(const ExportTable& table, std::string* out);
void WriteHtml(const ExportTable& table, std::string* out);

// Shift-JIS (CP932) bytes as UTF-8; a byte that does not begin a character
// that converts becomes U+FFFD.
std::string Cp932ToUtf8(const char* bytes, size_t size);

// UTF-8 with every byte that is not part of a well-formed sequence
// replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);

// The bytes in upper-case hex, two digits each.
std::string HexBytes(const std::string& bytes);

#endif  // DOVI_ENGINE_EXPORTS_EXPORT_WRITER_H
