// The report: header line, dashes, one row per ranked poster, dashes again
// and the totals line, in the columns selected for the run.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/thread_pool.h"
#include "engine/report/cell_format.h"
#include "engine/report/report_layout.h"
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

// One row: the poster of rank i + 1, compared with its previous row when
// `matchPrev`.
void FormatRow(const CLogAnalyzer& e, int i, const ReportLayout& layout, bool matchPrev,
               CellWriter& cell, LineBuffer& line) {
  const SortKey sortKey = SortKeyFrom(e.m_settings.Sorttype);
  const PosterRecord& p = e.m_posters[i];
  const int prevIndex = matchPrev ? e.FindPrevSlot(p.id) : -1;
  const PosterRecord* prev = prevIndex >= 0 ? &e.m_prevPosters[prevIndex] : nullptr;
  for (int j = 0; j < layout.count; ++j) {
    const ColumnSpec* c = layout.columns[j];
    if (layout.blankBefore[j]) line.Put(' ');
    if (c->prevMode != 0 && prev == nullptr) {
      cell.Placeholder(*c);
      continue;
    }
    const int64_t rank = i + 1;
    switch (c->kind) {
      case ColRank: cell.Int(*c, rank); break;
      case ColPrevRank: cell.Int(*c, prevIndex + 1); break;
      case ColRankDiff: cell.Int(*c, prevIndex + 1 - rank); break;
      case ColId: cell.Text(*c, p.id); break;
      case ColHandle: cell.Text(*c, p.handle); break;
      case ColTimes: cell.Int(*c, p.times); break;
      case ColTimesDiff: cell.Int(*c, static_cast<int64_t>(p.times) - prev->times); break;
      case ColBytes: cell.Int(*c, p.bytes); break;
      case ColBytesDiff: cell.Int(*c, static_cast<int64_t>(p.bytes) - prev->bytes); break;
      case ColBytesPer: cell.Float(*c, CellRatio(p.bytes, p.times)); break;
      case ColLines: cell.Int(*c, p.lines); break;
      case ColLinesDiff: cell.Int(*c, static_cast<int64_t>(p.lines) - prev->lines); break;
      case ColLinesPer: cell.Float(*c, CellRatio(p.lines, p.times)); break;
      case ColPer:
        cell.Float(*c, KeyShare(p, sortKey, e.m_totalTimes, e.m_totalBytes, e.m_totalLines));
        break;
      default: break;
    }
  }
  line.Put('\n');
}

// The rows of the report, rank 1 first.
void WriteRows(CLogAnalyzer& e, const ReportLayout& layout, bool matchPrev) {
  const int n = e.m_posterCount;
  // Many rows are formatted side by side, each thread into a text of its
  // own, and written in order; the rows are the same either way.
  unsigned threads = static_cast<unsigned>(ProcessorsAvailable());
  if (threads > ThreadPool::kMaxThreads) threads = ThreadPool::kMaxThreads;
  const int kRowsForThreads = 20000;
  if (n < kRowsForThreads || threads < 2) {
    LineBuffer line;
    CellWriter cell(line);
    for (int i = 0; i < n; ++i) {
      line.Clear();
      FormatRow(e, i, layout, matchPrev, cell, line);
      e.m_outFile.Write(line.data(), line.size());
    }
    return;
  }
  // More shares than threads, each taken by the next thread free, so
  // that the first ones are written while the later ones are formatted.
  // Where the stream passes its bytes on as they are, each thread puts in
  // the CR before the LF itself, and the shares go to the file whole.
  const bool direct = e.m_outFile.PassesThrough();
  const unsigned count = 4 * threads;
  struct Share {
    int begin, end;
    std::string text;
  };
  std::vector<Share> shares(count);
  for (unsigned t = 0; t < count; ++t) {
    Share& share = shares[t];
    share.begin = static_cast<int>(static_cast<int64_t>(n) * t / count);
    share.end = static_cast<int>(static_cast<int64_t>(n) * (t + 1) / count);
    // Room taken here, where no other thread runs: a row is mostly as
    // long as the header line.
    share.text.reserve(static_cast<size_t>(share.end - share.begin) * (layout.length + 17));
  }
  const CLogAnalyzer& engine = e;
  auto format = [&](size_t t) {
    LineBuffer line;
    CellWriter cell(line);
    Share& share = shares[t];
    for (int i = share.begin; i < share.end; ++i) {
      line.Clear();
      FormatRow(engine, i, layout, matchPrev, cell, line);
      if (!direct) {
        share.text.append(line.data(), line.size());
        continue;
      }
      for (size_t k = 0; k < line.size(); ++k) {
        const char c = line.data()[k];
        if (c == '\n') share.text.push_back('\r');
        share.text.push_back(c);
      }
    }
  };
  // This thread writes the shares in order; it formats them itself only
  // when no thread can be started.
  ThreadPool formatting(count, threads, format, false);
  for (unsigned t = 0; t < count; ++t) {
    formatting.WaitFor(t);
    const Share& share = shares[t];
    if (direct) {
      e.m_outFile.WriteAsIs(share.text.data(), share.text.size());
    } else {
      e.m_outFile.Write(share.text.data(), share.text.size());
    }
  }
}

}  // namespace

void CLogAnalyzer::WriteReport(int withPrev) {
  ReportLayout layout;
  BuildReportLayout(m_activeColumns, withPrev, &layout);
  const size_t headerLength = layout.length;
  const char* header = layout.header;
  char dashes[sizeof layout.header];
  std::memset(dashes, '-', headerLength);

  m_outFile.Write(header, headerLength);
  m_outFile.Put('\n');
  m_outFile.Write(dashes, headerLength);
  m_outFile.Put('\n');

  const bool matchPrev = withPrev != 0 && m_prevCount > 0;
  WriteRows(*this, layout, matchPrev);

  m_outFile.Write(dashes, headerLength);
  m_outFile.Put('\n');

  LineBuffer line;
  CellWriter cell(line);
  for (int j = 0; j < layout.count; ++j) {
    const ColumnSpec* c = layout.columns[j];
    if (layout.blankBefore[j]) line.Put(' ');
    switch (c->kind) {
      case ColRank: cell.Int(*c, m_posterCount); break;
      case ColPrevRank: cell.Int(*c, m_prevCount); break;
      case ColRankDiff: cell.Int(*c, static_cast<int64_t>(m_posterCount) - m_prevCount); break;
      case ColId: line.Write("        "); break;
      case ColHandle: cell.Text(*c, "total"); break;
      case ColTimes: cell.Int(*c, m_totalTimes); break;
      case ColTimesDiff: cell.Int(*c, static_cast<int64_t>(m_totalTimes) - m_prevTotalTimes); break;
      case ColBytes: cell.Int(*c, m_totalBytes); break;
      case ColBytesDiff: cell.Int(*c, static_cast<int64_t>(m_totalBytes) - m_prevTotalBytes); break;
      case ColBytesPer: cell.Float(*c, CellRatio(m_totalBytes, m_totalTimes)); break;
      case ColLines: cell.Int(*c, m_totalLines); break;
      case ColLinesDiff: cell.Int(*c, static_cast<int64_t>(m_totalLines) - m_prevTotalLines); break;
      case ColLinesPer: cell.Float(*c, CellRatio(m_totalLines, m_totalTimes)); break;
      case ColPer: line.Write(" 100%"); break;
      default: break;
    }
  }
  line.Put('\n');
  m_outFile.Write(line.data(), line.size());
}
