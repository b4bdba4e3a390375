// JSON: one object with the generator, the logs, the settings, the run's
// summary, the columns, one object per poster in rank order, the totals,
// the time views and, where asked for, the ranking of each period. The
// README gives the shape.
#include <cstdio>

#include "engine/base/ranking_names.h"
#include "engine/exports/export_writer.h"

namespace {

// Bytes from 0x80 up pass through unchanged, so `s` must already be UTF-8; the table converts its
// texts and SummaryValue calls ValidUtf8 before they come here.
void AppendJsonString(const std::string& s, std::string* q) {
  *q += '"';
  // Most texts need no escape: they go in runs.
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Unsigned, since where char is signed a UTF-8 byte such as 0xE3 would be negative and pass
    // for a control character.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // The plain bytes before this one go out first, then its escape. For a"b the quote is at i =
    // 1: "a" is appended, run becomes 2, and the append after the loop adds "b".
    q->append(s, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': *q += "\\\""; break;
      case '\\': *q += "\\\\"; break;
      case '\n': *q += "\\n"; break;
      case '\r': *q += "\\r"; break;
      case '\t': *q += "\\t"; break;
      default: {
        char u[8];
        std::snprintf(u, sizeof u, "\\u%04X", c);
        *q += u;
      }
    }
  }
  // When the last byte was escaped, run equals s.size(), which append accepts and adds nothing
  // for.
  q->append(s, run, std::string::npos);
  *q += '"';
}

std::string JsonString(const std::string& s) {
  std::string q;
  AppendJsonString(s, &q);
  return q;
}

void AppendJsonValue(const ExportValue& v, std::string* out) {
  switch (v.kind) {
    case ExportValue::kInt: AppendInteger(v.number, out); return;
    // No quotes, so that a figure such as 150.5 is a JSON number.
    case ExportValue::kDecimal: *out += v.text; return;
    case ExportValue::kText: AppendJsonString(v.text, out); return;
    case ExportValue::kNone: break;
  }
  *out += "null";
}

// The bytes in upper-case hex, two digits each, as a JSON string.
void AppendHexString(const std::string& bytes, std::string* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  *out += '"';
  for (char b : bytes) {
    // Without the cast a byte such as 0x83 could be negative, and c >> 4 would index far outside
    // the 16 digits.
    const unsigned c = static_cast<unsigned char>(b);
    *out += kDigits[c >> 4];
    *out += kDigits[c & 15];
  }
  *out += '"';
}

// A time as "1996-03-01T08:00:00", or null for a poster with none.
void AppendJsonTime(bool dated, LocalTime t, std::string* out) {
  // The flag alone decides: a poster with no dated message still carries time values, which must
  // not be printed as dates.
  if (!dated) {
    *out += "null";
    return;
  }
  char text[kIsoTimeSize];
  WriteIsoTime(t, text);
  *out += '"';
  *out += text;
  *out += '"';
}

void AppendCounts(const int64_t* counts, int n, std::string* out) {
  *out += '[';
  for (int i = 0; i < n; ++i) {
    if (i > 0) *out += ", ";
    AppendInteger(counts[i], out);
  }
  *out += ']';
}

// The time views: null where no message is dated.
void AppendTimeViews(const TimeTally& t, std::string* out) {
  std::string& o = *out;
  // Returns before first() and last() are asked for, which mean something only with a dated
  // message.
  if (t.dated() == 0) {
    o += "null";
    return;
  }
  o += "{\"first\": ";
  AppendJsonTime(true, t.first(), out);
  o += ", \"last\": ";
  AppendJsonTime(true, t.last(), out);
  o += ", \"dated\": ";
  AppendInteger(t.dated(), out);
  o += ", \"undated\": ";
  AppendInteger(t.undated(), out);
  o += ",\n    \"by_hour\": ";
  AppendCounts(t.byHour(), 24, out);
  o += ",\n    \"by_weekday\": ";
  AppendCounts(t.ByWeekday().data(), 7, out);
  o += ",\n    \"by_day\": {";
  char name[kIsoDateSize];
  bool first = true;
  for (const auto& day : t.byDay()) {
    if (!first) o += ", ";
    first = false;
    WriteIsoDate(day.first, name);
    o += '"';
    o += name;
    o += "\": ";
    AppendInteger(day.second, out);
  }
  o += "},\n    \"by_month\": {";
  // Set again for the second object, or its first month would begin with a comma.
  first = true;
  for (const auto& month : t.ByMonth()) {
    if (!first) o += ", ";
    first = false;
    WriteIsoMonth(MonthKeyYear(month.first), MonthKeyMonth(month.first), name);
    o += '"';
    o += name;
    o += "\": ";
    AppendInteger(month.second, out);
  }
  o += "}}";
}

// Numbers and truth values arrive as text already fit for JSON and go out unquoted; the other
// kinds are quoted, split or made null.
std::string SummaryValue(const SummaryFigure& f) {
  switch (f.kind) {
    case SummaryKind::kNumber:
    case SummaryKind::kBool: return f.value;
    case SummaryKind::kText: return JsonString(ValidUtf8(f.value));
    case SummaryKind::kNull: return "null";
    // Words parted by single spaces become an array: "a b" gives ["a", "b"] and an empty value [].
    // Two spaces in a row would give an empty string between them.
    case SummaryKind::kList: {
      std::string a = "[";
      size_t start = 0;
      while (start < f.value.size()) {
        size_t end = f.value.find(' ', start);
        // The last word has no space after it; start then becomes size + 1 and the loop ends.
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

class JsonForm : public ExportForm {
 public:
  explicit JsonForm(const ExportTable& table) : t_(table) {
    // Each member's name as it is written, once.
    for (const ExportColumn& c : t_.columns) names_.push_back(JsonString(c.info->key) + ": ");
  }

  // Leaves the outer object and the posters array open: Row fills the array, Foot closes it and
  // End closes the object, so the text is valid JSON only after all of them, in that order.
  void Head(std::string* out) const override {
    std::string& o = *out;
    o += "{\n";
    o += "  \"generator\": " + JsonString(t_.generator) + ",\n";
    o += "  \"input\": [";
    for (size_t i = 0; i < t_.logs.size(); ++i) {
      if (i > 0) o += ", ";
      o += JsonString(t_.logs[i].path);
    }
    o += "],\n";

    o += "  \"settings\": {";
    for (int i = 0; i < kReportSettingKeyCount; ++i) {
      const ReportSettingKey& k = kReportSettingKeys[i];
      // The comma can always follow, because ranking_key comes after the last setting.
      o += JsonString(k.name) + ": " + std::to_string(t_.settings.*k.field) + ", ";
    }
    const SortKey key = SortKeyFrom(t_.settings.Sorttype);
    o += "\"ranking_key\": " + JsonString(RankingKeyNameOf(key).name) + "},\n";

    SummaryFigure figures[kMaxSummaryFigures];
    // hasPrevious, not an empty path, tells that there is no previous report, which is passed as
    // null.
    int n = SummaryFigures(t_.summary, t_.hasPrevious ? t_.previous.c_str() : nullptr, figures,
                           kMaxSummaryFigures);
    o += "  \"summary\": {";
    for (int i = 0; i < n; ++i) {
      if (i > 0) o += ", ";
      o += JsonString(figures[i].name) + ": " + SummaryValue(figures[i]);
    }
    o += "},\n";

    o += "  \"columns\": [";
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      if (j > 0) o += ", ";
      o += JsonString(t_.columns[j].info->key);
    }
    o += "],\n";
    o += "  \"posters\": [";
  }

  // Rows are made on several threads, so this only reads the form and takes the comma from
  // `index`, not from what was written before.
  void Row(int index, const ExportRow& row, std::string* out) const override {
    std::string& o = *out;
    o += index > 0 ? ",\n    {" : "\n    {";
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      if (j > 0) o += ", ";
      o += names_[j];
      AppendJsonValue(row.cells[j], out);
      // The handle's own bytes, so that nothing the conversion lost is gone.
      if (t_.columns[j].kind == ColHandle) {
        o += ", \"handle_hex\": ";
        // raw also keeps the padding blanks trimmed from the text: a handle "AB" padded with two
        // blanks has the hex "41422020".
        AppendHexString(row.cells[j].raw, out);
      }
    }
    o += ", \"new\": ";
    // Null means that nothing was compared, which false would hide.
    o += t_.comparing ? (row.isNew ? "true" : "false") : "null";
    // Without dates in the run these members are left out; in a run with dates, a poster with none
    // has null times and 0 days.
    if (t_.times != nullptr) {
      const bool dated = row.times.activeDays > 0;
      o += ", \"first\": ";
      AppendJsonTime(dated, row.times.first, out);
      o += ", \"last\": ";
      AppendJsonTime(dated, row.times.last, out);
      o += ", \"active_days\": ";
      AppendInteger(row.times.activeDays, out);
    }
    o += "}";
  }

  void Foot(std::string* out) const override {
    std::string& o = *out;
    // With no rows the bracket closes on the line that opened it, giving [].
    o += t_.rows() == 0 ? "],\n" : "\n  ],\n";
    o += "  \"totals\": {";
    bool first = true;
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      // Skipped columns can come first, so `first` and not j decides the comma.
      if (t_.columns[j].kind == ColId || t_.columns[j].kind == ColHandle) continue;
      if (!first) o += ", ";
      first = false;
      o += names_[j];
      AppendJsonValue(t_.totals.cells[j], out);
    }
    o += "}";
    if (t_.times != nullptr) {
      o += ",\n  \"time\": ";
      AppendTimeViews(*t_.times, out);
    }
    // End closes this array under the same test; the two must change together.
    if (t_.periodKind != 0) o += ",\n  \"periods\": [";
  }

  // Each period's ranking: the same posters' IDs and handles as the
  // whole run's, their rank and counts in the period, and its totals.
  void PeriodLine(size_t k, int index, Utf8FromCp932&, ExportRow*,
                  std::string* out) const override {
    std::string& o = *out;
    const ExportPeriod& p = t_.periods[k];
    // Closes the posters array that index 0 opened, so a period needs at least one poster and its
    // totals must come last.
    if (index < 0) {
      o += "],\n     \"totals\": {\"posters\": ";
      AppendInteger(static_cast<int64_t>(p.posters.size()), out);
      o += ", \"messages\": ";
      AppendInteger(p.totals.times, out);
      o += ", \"bytes\": ";
      AppendInteger(p.totals.bytes, out);
      o += ", \"lines\": ";
      AppendInteger(p.totals.lines, out);
      o += "}}";
      return;
    }
    // The first poster's line also carries the period's opening, with the comma that parts it from
    // the period before.
    if (index == 0) {
      o += k > 0 ? ",\n    {\"period\": " : "\n    {\"period\": ";
      AppendJsonString(p.name, out);
      o += ", \"posters\": [";
    }
    const ExportPeriodPoster& r = p.posters[static_cast<size_t>(index)];
    o += index > 0 ? ",\n      {\"rank\": " : "\n      {\"rank\": ";
    AppendInteger(r.rank, out);
    o += ", \"id\": ";
    // The texts were converted once for all periods and are found by the whole run's row, so the
    // converter and the row go unused.
    AppendJsonString(t_.PeriodIdText(r.runRow), out);
    o += ", \"handle\": ";
    AppendJsonString(t_.PeriodHandleText(r.runRow), out);
    o += ", \"messages\": ";
    AppendInteger(r.messages, out);
    o += ", \"bytes\": ";
    AppendInteger(r.bytes, out);
    o += ", \"lines\": ";
    AppendInteger(r.lines, out);
    o += '}';
  }

  // WriteExport asks for PeriodLine only when this is true; otherwise the array Foot opens would
  // stay empty.
  bool WritesPeriods() const override { return true; }

  void End(std::string* out) const override {
    // Periods can be asked for and none found; the array is then closed at once as [].
    if (t_.periodKind != 0) *out += t_.periods.empty() ? "]" : "\n  ]";
    *out += "\n}\n";
  }

 private:
  const ExportTable& t_;
  std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<ExportForm> MakeJsonForm(const ExportTable& table) {
  return std::make_unique<JsonForm>(table);
}
