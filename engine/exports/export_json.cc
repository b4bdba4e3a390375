// JSON: one object with the generator, the input, the settings, the run's
// summary, the columns, one object per poster in rank order and the
// totals. The README gives the shape.
#include <cstdio>

#include "engine/exports/export_writer.h"

namespace {

std::string JsonString(const std::string& s) {
  std::string q = "\"";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      case '\t': q += "\\t"; break;
      default:
        if (c < 0x20) {
          char u[8];
          std::snprintf(u, sizeof u, "\\u%04X", c);
          q += u;
        } else {
          q += ch;
        }
    }
  }
  q += '"';
  return q;
}

std::string JsonValue(const ExportValue& v) {
  switch (v.kind) {
    case ExportValue::kInt: return std::to_string(v.number);
    case ExportValue::kDecimal: return v.text;
    case ExportValue::kText: return JsonString(v.text);
    case ExportValue::kNone: break;
  }
  return "null";
}

std::string SummaryValue(const SummaryFigure& f) {
  switch (f.kind) {
    case SummaryKind::kNumber:
    case SummaryKind::kBool: return f.value;
    case SummaryKind::kText: return JsonString(ValidUtf8(f.value));
    case SummaryKind::kNull: return "null";
    case SummaryKind::kList: {
      std::string a = "[";
      size_t start = 0;
      while (start < f.value.size()) {
        size_t end = f.value.find(' ', start);
        if (end == std::string::npos) end = f.value.size();
        if (a.size() > 1) a += ", ";
        a += JsonString(f.value.substr(start, end - start));
        start = end + 1;
      }
      return a + "]";
    }
  }
  return "null";
}

const char* RankingKeyName(SortKey key) {
  switch (key) {
    case SortKey::kMessages: return "messages";
    case SortKey::kBytes: return "bytes";
    case SortKey::kLines: break;
  }
  return "lines";
}

}  // namespace

void WriteJson(const ExportTable& t, std::string* out) {
  std::string& o = *out;
  o += "{\n";
  o += "  \"generator\": " + JsonString(t.generator) + ",\n";
  o += "  \"input\": " + JsonString(t.input) + ",\n";

  o += "  \"settings\": {";
  for (int i = 0; i < kReportSettingKeyCount; ++i) {
    const ReportSettingKey& k = kReportSettingKeys[i];
    o += JsonString(k.name) + ": " + std::to_string(t.settings.*k.field) + ", ";
  }
  o += "\"ranking_key\": " + JsonString(RankingKeyName(SortKeyFrom(t.settings.Sorttype))) + "},\n";

  SummaryFigure figures[kMaxSummaryFigures];
  int n = SummaryFigures(t.summary, t.hasPrevious ? t.previous.c_str() : nullptr, figures,
                         kMaxSummaryFigures);
  o += "  \"summary\": {";
  for (int i = 0; i < n; ++i) {
    if (i > 0) o += ", ";
    o += JsonString(figures[i].name) + ": " + SummaryValue(figures[i]);
  }
  o += "},\n";

  o += "  \"columns\": [";
  for (size_t j = 0; j < t.columns.size(); ++j) {
    if (j > 0) o += ", ";
    o += JsonString(t.columns[j].key);
  }
  o += "],\n";

  o += "  \"posters\": [";
  for (size_t i = 0; i < t.rows.size(); ++i) {
    const ExportRow& r = t.rows[i];
    o += i > 0 ? ",\n    {" : "\n    {";
    for (size_t j = 0; j < t.columns.size(); ++j) {
      if (j > 0) o += ", ";
      o += JsonString(t.columns[j].key) + ": " + JsonValue(r.cells[j]);
      // The handle's own bytes, so that nothing the conversion lost is gone.
      if (t.columns[j].kind == ColHandle)
        o += ", \"handle_hex\": " + JsonString(HexBytes(r.cells[j].raw));
    }
    o += ", \"new\": ";
    o += t.comparing ? (r.isNew ? "true" : "false") : "null";
    o += "}";
  }
  o += t.rows.empty() ? "],\n" : "\n  ],\n";

  o += "  \"totals\": {";
  bool first = true;
  for (size_t j = 0; j < t.columns.size(); ++j) {
    if (t.columns[j].kind == ColId || t.columns[j].kind == ColHandle) continue;
    if (!first) o += ", ";
    first = false;
    o += JsonString(t.columns[j].key) + ": " + JsonValue(t.totals.cells[j]);
  }
  o += "}\n";
  o += "}\n";
}
