// The report: header line, dashes, one row per ranked poster, dashes again
// and the totals line, in the columns selected for the run.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/base/thread_pool.h"
#include "engine/report/cell_format.h"
#include "engine/report/ranking_cells.h"
#include "engine/report/report_layout.h"
#include "engine/report/row_shares.h"
#include "engine/run/log_analyzer.h"

namespace {

// Builds a printf format for a 64-bit value from a column's "%...d" format,
// so that a difference of two 32-bit counts never overflows.
void WideIntFormat(const char* format, char* out, size_t outSize) {
  size_t o = 0;
  for (const char* p = format; *p != '\0' && o + 3 < outSize; ++p) {
    if (*p == 'd') {
      out[o++] = 'l';
      out[o++] = 'l';
    }
    out[o++] = *p;
  }
  out[o] = '\0';
}

// A column's floating-point format without the lone percent sign at its
// end, which prints nothing.
void FloatFormat(const char* format, char* out, size_t outSize) {
  std::snprintf(out, outSize, "%s", format);
  size_t n = std::strlen(out);
  if (n >= 2 && out[n - 1] == '%' && out[n - 2] != '%') out[n - 1] = '\0';
}

// One line of the report as it is put together, written out whole.
class LineBuffer {
 public:
  void Clear() { used_ = 0; }
  void Write(const char* data, size_t size) {
    if (size > sizeof text_ - used_) size = sizeof text_ - used_;
    std::memcpy(text_ + used_, data, size);
    used_ += size;
  }
  void Write(const char* text) { Write(text, std::strlen(text)); }
  void Put(char c) { Write(&c, 1); }
  const char* data() const { return text_; }
  size_t size() const { return used_; }

 private:
  // Far more than the widest line: fourteen cells of at most 48 bytes,
  // floats of at most 399, the blanks between.
  char text_[8192];
  size_t used_ = 0;
};

class CellWriter {
 public:
  explicit CellWriter(LineBuffer& out) : out_(out) {}

  // Each cell as printf would write it with the column's format; the
  // formats the column table uses are read once and written without it.
  void Int(const ColumnSpec& c, int64_t value) {
    const Prepared& f = Prepare(c, 'd');
    char cell[48];
    int n = f.fast ? f.format.Int(static_cast<long long>(value), cell, sizeof cell) : -1;
    if (n < 0) n = std::snprintf(cell, sizeof cell, f.printf, static_cast<long long>(value));
    Emit(cell, n, sizeof cell);
  }

  void Float(const ColumnSpec& c, double value) {
    const Prepared& f = Prepare(c, 'f');
    char cell[400];
    int n = f.fast ? f.format.Float(value, cell, sizeof cell) : -1;
    if (n < 0) n = std::snprintf(cell, sizeof cell, f.printf, value);
    Emit(cell, n, sizeof cell);
  }

  void Text(const ColumnSpec& c, const char* value) {
    const Prepared& f = Prepare(c, 's');
    char cell[64];
    int n = f.fast ? f.format.Text(value, cell, sizeof cell) : -1;
    if (n < 0) n = std::snprintf(cell, sizeof cell, c.format, value);
    Emit(cell, n, sizeof cell);
  }

  void Placeholder(const ColumnSpec& c) {
    if (c.kind == ColPrevRank) {
      out_.Write("---");
      return;
    }
    out_.Put('(');
    for (int i = 0; i < c.width - 2; ++i) out_.Put('-');
    out_.Put(')');
  }

  // The whole of a share, "100%" at the right of the cell.
  void Whole(const ColumnSpec& c) {
    for (int i = 4; i < c.width; ++i) out_.Put(' ');
    out_.Write("100%");
  }

  // The cell of `value` in column `c`.
  void Value(const ColumnSpec& c, const CellValue& value) {
    switch (value.type) {
      case CellValue::kMissing: Placeholder(c); break;
      case CellValue::kCount: Int(c, value.count); break;
      case CellValue::kRatio: Float(c, value.ratio); break;
      case CellValue::kText: Text(c, value.text); break;
      case CellValue::kWhole: Whole(c); break;
    }
  }

 private:
  // A column's format as printf takes it for this cell's value, and read
  // for the way without printf when it is one of those.
  struct Prepared {
    bool ready = false;
    bool fast = false;
    char printf[24];
    CellFormat format;
  };

  const Prepared& Prepare(const ColumnSpec& c, char kind) {
    // A kind is a column of the master table; a table set up otherwise
    // is prepared each time.
    const bool keep = c.kind >= 0 && c.kind < kColumnSlots;
    Prepared& f = keep ? prepared_[c.kind] : scratch_;
    if (f.ready && keep) return f;
    if (kind == 'd') {
      WideIntFormat(c.format, f.printf, sizeof f.printf);
    } else if (kind == 'f') {
      FloatFormat(c.format, f.printf, sizeof f.printf);
    } else {
      std::snprintf(f.printf, sizeof f.printf, "%s", c.format);
    }
    f.fast = f.format.Parse(f.printf) && f.format.kind() == kind;
    f.ready = true;
    return f;
  }

  // snprintf's count is what it would have written: the cell holds at
  // most its buffer less the NUL.
  void Emit(const char* cell, int n, size_t capacity) {
    if (n < 0) return;
    const size_t length = static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : capacity - 1;
    out_.Write(cell, length);
  }

  LineBuffer& out_;
  Prepared prepared_[kColumnSlots];
  Prepared scratch_;
};

// One line of the report: a poster's row or the totals line.
void FormatLine(const Ranking& ranking, const RankingLine& row, const ReportLayout& layout,
                CellWriter& cell, LineBuffer& line) {
  for (int j = 0; j < layout.count; ++j) {
    const ColumnSpec& c = *layout.columns[j];
    if (layout.blankBefore[j]) line.Put(' ');
    cell.Value(c, ranking.Value(c.kind, row));
  }
  line.Put('\n');
}

// The rows of the report, for one thread: each put together in a line of
// its own and added whole.
class ReportRows : public RowFormatter {
 public:
  ReportRows(const Ranking& ranking, const ReportLayout& layout)
      : ranking_(ranking), layout_(layout) {}
  void Format(int begin, int end, std::string* text) override {
    for (int i = begin; i < end; ++i) {
      line_.Clear();
      FormatLine(ranking_, ranking_.Row(i), layout_, cell_, line_);
      text->append(line_.data(), line_.size());
    }
  }

 private:
  const Ranking& ranking_;
  const ReportLayout& layout_;
  LineBuffer line_;
  CellWriter cell_{line_};
};

}  // namespace

void CLogAnalyzer::WriteReport(int withPrev) {
  ReportLayout layout;
  BuildReportLayout(m_activeColumns, withPrev, &layout);
  const size_t headerLength = layout.length;
  char dashes[sizeof layout.header];
  std::memset(dashes, '-', headerLength);

  m_outFile.Write(layout.header, headerLength);
  m_outFile.Put('\n');
  m_outFile.Write(dashes, headerLength);
  m_outFile.Put('\n');

  const bool matchPrev = withPrev != 0 && m_prevCount > 0;
  const Ranking ranking(*this, matchPrev);
  // A row is mostly as long as the header line.
  WriteRowsInShares(m_outFile, ranking.rows(), layout.length + 17,
                    [&ranking, &layout]() -> std::unique_ptr<RowFormatter> {
                      return std::make_unique<ReportRows>(ranking, layout);
                    });

  m_outFile.Write(dashes, headerLength);
  m_outFile.Put('\n');

  LineBuffer line;
  CellWriter cell(line);
  FormatLine(ranking, ranking.Totals(), layout, cell, line);
  m_outFile.Write(line.data(), line.size());
}
