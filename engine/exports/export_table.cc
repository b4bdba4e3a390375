// The table the exports are written from, built cell by cell as the report
// writer writes its lines, and the conversions to UTF-8 they share.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/exports/export_writer.h"
#include "engine/report/report_layout.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

struct ColumnKey {
  int32_t kind;
  const char* key;
};

const ColumnKey kColumnKeys[] = {
    {ColRank, "rank"},
    {ColPrevRank, "prev_rank"},
    {ColRankDiff, "rank_change"},
    {ColId, "id"},
    {ColHandle, "handle"},
    {ColTimes, "messages"},
    {ColTimesDiff, "messages_change"},
    {ColBytes, "bytes"},
    {ColBytesDiff, "bytes_change"},
    {ColBytesPer, "bytes_per_message"},
    {ColLines, "lines"},
    {ColLinesDiff, "lines_change"},
    {ColLinesPer, "lines_per_message"},
    {ColPer, "share"},
};

const char* KeyOf(int32_t kind) {
  for (const ColumnKey& k : kColumnKeys) {
    if (k.kind == kind) return k.key;
  }
  return "";
}

ExportValue Int(int64_t v) {
  ExportValue e;
  e.kind = ExportValue::kInt;
  e.number = v;
  return e;
}

// The report prints these with one decimal; the same conversion gives the
// same digits.
ExportValue Decimal(double v) {
  char text[400];
  std::snprintf(text, sizeof text, "%.1f", v);
  ExportValue e;
  e.kind = ExportValue::kDecimal;
  e.text = text;
  return e;
}

ExportValue Text(const char* bytes) {
  ExportValue e;
  e.kind = ExportValue::kText;
  e.raw = bytes;
  e.text = Cp932ToUtf8(bytes, e.raw.size());
  return e;
}

// A handle as the exports show it: without the blanks that pad the
// handle field of a numbered header. Its bytes keep them.
ExportValue Handle(const char* bytes) {
  ExportValue e = Text(bytes);
  size_t end = e.text.find_last_not_of(' ');
  e.text.erase(end == std::string::npos ? 0 : end + 1);
  return e;
}

// Length of the well-formed UTF-8 sequence at `p` (n bytes left), or 0.
size_t Utf8SequenceLength(const unsigned char* p, size_t n) {
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < len) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < len; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return len;
}

}  // namespace

std::string Cp932ToUtf8(const char* bytes, size_t size) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without the converter only ASCII can be trusted.
    for (size_t i = 0; i < size; ++i) {
      if (static_cast<unsigned char>(bytes[i]) < 0x80)
        out += bytes[i];
      else
        out += kReplacement;
    }
    return out;
  }
  char* in = const_cast<char*>(bytes);
  size_t inLeft = size;
  while (inLeft > 0) {
    char buffer[256];
    char* o = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ or a character cut short at the end: one byte goes, and
      // the conversion goes on from the next.
      out += kReplacement;
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::string ValidUtf8(const std::string& text) {
  std::string out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    size_t len = Utf8SequenceLength(p + i, n - i);
    if (len == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text, i, len);
      i += len;
    }
  }
  return out;
}

std::string HexBytes(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char b : bytes) {
    const unsigned c = static_cast<unsigned char>(b);
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

void BuildExportTable(const CLogAnalyzer& e, int withPrev, const ReportSettings& given,
                      const char* inputPath, const char* prevPath, std::time_t date,
                      ExportTable* t) {
  char generator[32];
  std::snprintf(generator, sizeof generator, "Dovi %s", kDoviVersion);
  t->generator = generator;
  t->input = ValidUtf8(inputPath);
  t->hasPrevious = prevPath != nullptr;
  t->previous = prevPath != nullptr ? ValidUtf8(prevPath) : std::string();
  t->comparing = withPrev != 0;
  t->settings = given;
  t->date = date;
  t->summary = e.m_summary;

  ReportLayout layout;
  BuildReportLayout(e.m_activeColumns, withPrev, &layout);
  t->columns.clear();
  for (int j = 0; j < layout.count; ++j) {
    const ColumnSpec& c = *layout.columns[j];
    t->columns.push_back({c.kind, KeyOf(c.kind), Cp932ToUtf8(c.title, std::strlen(c.title))});
  }

  const SortKey sortKey = SortKeyFrom(e.m_settings.Sorttype);
  t->rows.clear();
  for (int i = 0; i < e.m_posterCount; ++i) {
    const PosterRecord& p = e.m_posters[i];
    const int prevIndex = withPrev != 0 && e.m_prevCount > 0 ? e.FindPrevSlot(p.id) : -1;
    const PosterRecord* prev = prevIndex >= 0 ? &e.m_prevPosters[prevIndex] : nullptr;
    const int64_t rank = i + 1;
    ExportRow row;
    row.isNew = withPrev != 0 && prev == nullptr;
    row.keyShare = KeyShare(p, sortKey, e.m_totalTimes, e.m_totalBytes, e.m_totalLines);
    for (int j = 0; j < layout.count; ++j) {
      const ColumnSpec& c = *layout.columns[j];
      if (c.prevMode != 0 && prev == nullptr) {
        row.cells.push_back(ExportValue());
        continue;
      }
      switch (c.kind) {
        case ColRank: row.cells.push_back(Int(rank)); break;
        case ColPrevRank: row.cells.push_back(Int(prevIndex + 1)); break;
        case ColRankDiff: row.cells.push_back(Int(prevIndex + 1 - rank)); break;
        case ColId: row.cells.push_back(Text(p.id)); break;
        case ColHandle: row.cells.push_back(Handle(p.handle)); break;
        case ColTimes: row.cells.push_back(Int(p.times)); break;
        case ColTimesDiff:
          row.cells.push_back(Int(static_cast<int64_t>(p.times) - prev->times));
          break;
        case ColBytes: row.cells.push_back(Int(p.bytes)); break;
        case ColBytesDiff:
          row.cells.push_back(Int(static_cast<int64_t>(p.bytes) - prev->bytes));
          break;
        case ColBytesPer: row.cells.push_back(Decimal(CellRatio(p.bytes, p.times))); break;
        case ColLines: row.cells.push_back(Int(p.lines)); break;
        case ColLinesDiff:
          row.cells.push_back(Int(static_cast<int64_t>(p.lines) - prev->lines));
          break;
        case ColLinesPer: row.cells.push_back(Decimal(CellRatio(p.lines, p.times))); break;
        case ColPer: row.cells.push_back(Decimal(row.keyShare)); break;
        default: row.cells.push_back(ExportValue()); break;
      }
    }
    t->rows.push_back(std::move(row));
  }

  ExportRow& totals = t->totals;
  totals = ExportRow();
  totals.keyShare = 100.0;
  for (int j = 0; j < layout.count; ++j) {
    const ColumnSpec& c = *layout.columns[j];
    ExportValue v;
    switch (c.kind) {
      case ColRank: v = Int(e.m_posterCount); break;
      case ColPrevRank: v = Int(e.m_prevCount); break;
      case ColRankDiff: v = Int(static_cast<int64_t>(e.m_posterCount) - e.m_prevCount); break;
      case ColId: v = Text(""); break;
      case ColHandle: v = Text("total"); break;
      case ColTimes: v = Int(e.m_totalTimes); break;
      case ColTimesDiff: v = Int(static_cast<int64_t>(e.m_totalTimes) - e.m_prevTotalTimes); break;
      case ColBytes: v = Int(e.m_totalBytes); break;
      case ColBytesDiff: v = Int(static_cast<int64_t>(e.m_totalBytes) - e.m_prevTotalBytes); break;
      case ColBytesPer: v = Decimal(CellRatio(e.m_totalBytes, e.m_totalTimes)); break;
      case ColLines: v = Int(e.m_totalLines); break;
      case ColLinesDiff: v = Int(static_cast<int64_t>(e.m_totalLines) - e.m_prevTotalLines); break;
      case ColLinesPer: v = Decimal(CellRatio(e.m_totalLines, e.m_totalTimes)); break;
      // The report's totals cell says 100%, whatever the rows add up to.
      case ColPer: v = Decimal(100.0); break;
      default: break;
    }
    totals.cells.push_back(std::move(v));
  }
}

void CLogAnalyzer::WriteExport(ExportFormat format, const char* inputPath, const char* prevPath,
                               int withPrev) {
  ExportTable table;
  std::time_t date = m_reportTime != 0 ? m_reportTime : std::time(nullptr);
  BuildExportTable(*this, withPrev, m_givenSettings, inputPath, prevPath, date, &table);
  std::string out;
  switch (format) {
    case ExportFormat::kCsv: WriteCsv(table, &out); break;
    case ExportFormat::kTsv: WriteTsv(table, &out); break;
    case ExportFormat::kJson: WriteJson(table, &out); break;
    case ExportFormat::kHtml: WriteHtml(table, &out); break;
    case ExportFormat::kText: break;
  }
  m_outFile.Write(out.data(), out.size());
}
