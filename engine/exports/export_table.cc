// The table the exports are written from, its rows made cell by cell from
// the same values as the report's lines, the conversions to UTF-8 the
// exports share, and the writing of an export.
#include <algorithm>
#include <bitset>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/base/printable.h"
#include "engine/base/thread_pool.h"
#include "engine/base/version.h"
#include "engine/exports/export_writer.h"
#include "engine/report/cell_format.h"
#include "engine/report/report_layout.h"
#include "engine/report/row_shares.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

const char kGeta[] = "\x81\xAC";  // 〓 in CP932

// Which CP932 codes the conversion to UTF-8 takes as one character: a
// byte alone, or a lead byte and the byte after it. Asked of the library
// once, on the first CP932 export of the process; without the conversion
// only ASCII counts, as Utf8FromCp932 then trusts only ASCII.
class Cp932Characters {
 public:
  static const Cp932Characters& Get() {
    static const Cp932Characters table;
    return table;
  }
  bool Single(unsigned char b) const { return single_[b]; }
  bool Pair(unsigned char lead, unsigned char trail) const {
    return pair_[static_cast<size_t>(lead) << 8 | trail];
  }

 private:
  Cp932Characters() {
    for (unsigned b = 0; b < 0x80; ++b) single_[b] = true;
    IconvConverter cd("UTF-8", "CP932");
    if (!cd.IsOpen()) return;
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
      char bytes[2] = {static_cast<char>(lead), 0};
      single_[lead] = Converts(cd, bytes, 1);
      if (single_[lead]) continue;
      for (unsigned trail = 0; trail < 0x100; ++trail) {
        bytes[1] = static_cast<char>(trail);
        pair_[lead << 8 | trail] = Converts(cd, bytes, 2);
      }
    }
  }
  // True when the `size` bytes convert, all of them, as one character.
  static bool Converts(IconvConverter& cd, char* bytes, size_t size) {
    char out[16];
    char* in = bytes;
    char* o = out;
    size_t inLeft = size, outLeft = sizeof out;
    const size_t r = cd.Convert(&in, &inLeft, &o, &outLeft);
    cd.Reset();
    if (r == static_cast<size_t>(-1) || inLeft != 0 || o == out) return false;
    // One character: a lead byte of UTF-8 and its continuation bytes.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(out);
    const size_t written = static_cast<size_t>(o - out);
    return Utf8SequenceLength(u, written) == written;
  }

  std::bitset<256> single_;
  std::bitset<65536> pair_;
};

// A handle as the exports show it: without the blanks that pad the
// handle field of a numbered header. Its bytes keep them.
void TrimBlanks(std::string* text) {
  const size_t end = text->find_last_not_of(' ');
  text->erase(end == std::string::npos ? 0 : end + 1);
}

// The rows of an export, for one thread, with its own converter.
class ExportRows : public RowFormatter {
 public:
  ExportRows(const ExportTable& table, const ExportForm& form) : table_(table), form_(form) {}
  void Format(int begin, int end, std::string* text) override {
    for (int i = begin; i < end; ++i) {
      table_.Row(i, utf8_, &row_);
      form_.Row(i, row_, text);
    }
  }

 private:
  const ExportTable& table_;
  const ExportForm& form_;
  Utf8FromCp932 utf8_;
  ExportRow row_;
};

// The lines of the periods' rankings, one after another: each period's
// posters, then its totals line.
class PeriodLines : public RowFormatter {
 public:
  PeriodLines(const ExportTable& table, const ExportForm& form, const std::vector<size_t>& starts)
      : table_(table), form_(form), starts_(starts) {}
  void Format(int begin, int end, std::string* text) override {
    for (int j = begin; j < end; ++j) {
      const size_t line = static_cast<size_t>(j);
      const size_t k = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), line) -
                                           starts_.begin()) -
                       1;
      const size_t i = line - starts_[k];
      const size_t posters = table_.periods[k].posters.size();
      form_.PeriodLine(k, i < posters ? static_cast<int>(i) : -1, utf8_, &row_, text);
    }
  }

 private:
  const ExportTable& table_;
  const ExportForm& form_;
  const std::vector<size_t>& starts_;
  Utf8FromCp932 utf8_;
  ExportRow row_;
};

// About the bytes of a row in `form`: those of the first row and a quarter
// more, for the handles that are longer.
size_t RowBytes(const ExportTable& table, const ExportForm& form) {
  if (table.rows() == 0) return 0;
  ExportRows first(table, form);
  std::string text;
  first.Format(0, 1, &text);
  return text.size() + text.size() / 4 + 16;
}

}  // namespace

void Utf8FromCp932::Append(const char* bytes, size_t size, std::string* out) {
  // ASCII is the same in both, and many texts have nothing else.
  size_t ascii = 0;
  while (ascii < size && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  out->append(bytes, ascii);
  if (ascii == size) return;
  bytes += ascii;
  size -= ascii;
  if (!cd_.IsOpen() && !failed_) failed_ = !cd_.Open("UTF-8", "CP932");
  if (failed_) {
    // Without the converter only ASCII can be trusted.
    for (size_t i = 0; i < size; ++i) {
      if (static_cast<unsigned char>(bytes[i]) < 0x80)
        *out += bytes[i];
      else
        *out += kReplacement;
    }
    return;
  }
  char* in = const_cast<char*>(bytes);
  size_t inLeft = size;
  while (inLeft > 0) {
    char buffer[256];
    char* o = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = cd_.Convert(&in, &inLeft, &o, &outLeft);
    out->append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ or a character cut short at the end: one byte goes, and
      // the conversion goes on from the next.
      *out += kReplacement;
      ++in;
      --inLeft;
      cd_.Reset();
    }
  }
}

void AppendCp932Characters(const char* bytes, size_t size, std::string* out) {
  const Cp932Characters& table = Cp932Characters::Get();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size;) {
    if (table.Single(p[i])) {
      *out += bytes[i++];
    } else if (i + 1 < size && table.Pair(p[i], p[i + 1])) {
      out->append(bytes + i, 2);
      i += 2;
    } else {
      // As the conversion to UTF-8 does: this byte goes, and the next
      // begins a character of its own.
      *out += kGeta;
      ++i;
    }
  }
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

void AppendInteger(int64_t v, std::string* out) {
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
  out->append(digits, r.ptr);
}

void AppendDecimal(double v, std::string* out) {
  // The report's own conversion, which writes what printf would.
  static const CellFormat kOneDecimal = [] {
    CellFormat f;
    f.Parse("%.1f");
    return f;
  }();
  char text[400];
  int n = kOneDecimal.Float(v, text, sizeof text);
  if (n < 0) n = std::snprintf(text, sizeof text, "%.1f", v);
  if (n < 0) return;
  out->append(text,
              static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
}

ExportTable::ExportTable(const CLogAnalyzer& engine, int withPrev, const ReportSettings& given,
                         const std::vector<ExportLog>& givenLogs, const char* prevPath,
                         std::time_t when, const ExportOptions& givenOptions, bool cp932)
    : ranking_(engine, withPrev != 0 && engine.m_prevCount > 0),
      posters_(engine.m_posters),
      runTimes_(engine.Times()) {
  // The run.
  char name[32];
  std::snprintf(name, sizeof name, "Dovi %s", kDoviVersion);
  generator = name;
  for (const ExportLog& log : givenLogs) logs.push_back({ValidUtf8(log.path), log.standardInput});
  options = givenOptions;
  options.title = ValidUtf8(options.title);
  textsInCp932 = cp932;
  hasPrevious = prevPath != nullptr;
  previous = prevPath != nullptr ? ValidUtf8(prevPath) : std::string();
  comparing = withPrev != 0;
  settings = given;
  date = when;
  summary = engine.m_summary;

  // The columns the report would show, with their names.
  Utf8FromCp932 utf8;
  for (const ColumnInfo& c : kColumns)
    labels_[c.kind] = utf8.Convert(c.title, std::strlen(c.title));
  ReportLayout layout;
  BuildReportLayout(engine.m_activeColumns, withPrev, &layout);
  for (int j = 0; j < layout.count; ++j) {
    const ColumnInfo* info = FindColumn(layout.columns[j]->kind);
    if (info != nullptr) columns.push_back({info->kind, info, &labels_[info->kind]});
  }

  Fill(ranking_.Totals(), utf8, &totals);

  if (runTimes_ != nullptr) {
    times = &runTimes_->tally;
    RankPeriods(SortKeyFrom(engine.m_settings.Sorttype));
    MakeTimeline();
  }
}

void ExportTable::MakeTimeline() {
  const TimeTally& t = runTimes_->tally;
  if (t.dated() == 0) return;
  // Up to kTimelineDays days a bar for each; more, and a bar for each
  // month.
  timeline.byMonth = t.DaysCovered() > kTimelineDays;
  auto unitOf = [this](int64_t day) -> int64_t {
    if (!timeline.byMonth) return day;
    const CivilDate d = CivilFromDays(day);
    return MonthKey(d.year, d.month);
  };
  timeline.start = unitOf(t.first().Day());
  timeline.counts.assign(static_cast<size_t>(unitOf(t.last().Day()) - timeline.start + 1), 0);
  for (const auto& day : t.byDay())
    timeline.counts[static_cast<size_t>(unitOf(day.first) - timeline.start)] += day.second;
  if (!runTimes_->request.posterDays) return;

  // Each poster's days or months, made points of the timeline: counted by
  // row, then filled in. The periods come in time order, so a poster's
  // points do too.
  const std::vector<const Period*> units = t.Periods(timeline.byMonth ? kPeriodMonth : kPeriodDay);
  const size_t n = static_cast<size_t>(rows());
  pointsBegin_.assign(n + 1, 0);
  for (const Period* unit : units) {
    for (const PeriodRow& r : unit->rows)
      ++pointsBegin_[runTimes_->rankOfSlot[static_cast<size_t>(r.slot)] + 1];
  }
  for (size_t i = 0; i < n; ++i) pointsBegin_[i + 1] += pointsBegin_[i];
  points_.resize(pointsBegin_[n]);
  std::vector<size_t> next(pointsBegin_.begin(), pointsBegin_.end() - 1);
  for (const Period* unit : units) {
    const int32_t at = static_cast<int32_t>(unit->key - timeline.start);
    for (const PeriodRow& r : unit->rows)
      points_[next[runTimes_->rankOfSlot[static_cast<size_t>(r.slot)]]++] =
          TimelinePoint{at, r.messages};
  }
}

void ExportTable::Row(int i, Utf8FromCp932& utf8, ExportRow* row) const {
  Fill(ranking_.Row(i), utf8, row);
  if (runTimes_ != nullptr)
    row->times =
        runTimes_->tally.Poster(static_cast<int>(runTimes_->slotOfRank[static_cast<size_t>(i)]));
}

void ExportTable::RankPeriods(SortKey key) {
  for (PeriodKind kind : {kPeriodDay, kPeriodWeek, kPeriodMonth}) {
    if ((runTimes_->request.periods & kind) == 0) continue;
    periodKind = kind;
    break;
  }
  if (periodKind == 0) return;
  const PeriodKind kind = static_cast<PeriodKind>(periodKind);
  const std::vector<const Period*> tallied = runTimes_->tally.Periods(kind);
  periods.resize(tallied.size());
  // Each period as SortPosters ranks the table: by the keys, and among
  // equal keys the poster that came later in the period first. The
  // periods side by side where they have many rows, a thread for each
  // 4,096 or so: a thread costs about as much to start as ranking them.
  size_t rows = 0;
  for (const Period* p : tallied) rows += p->rows.size();
  size_t threads = 1 + rows / 4096;
  const size_t available = static_cast<size_t>(ProcessorsAvailable());
  if (threads > available) threads = available;
  RunSideBySide(tallied.size(), threads, [this, &tallied, kind, key](size_t k) {
    const Period& p = *tallied[k];
    ExportPeriod& period = periods[k];
    char name[kIsoDateSize];
    WritePeriodName(kind, p.key, name);
    period.name = name;
    period.key = p.key;
    period.totals = PosterRecord();
    std::strcpy(period.totals.handle, "total");
    struct Entry {
      uint64_t key;
      uint32_t row;
    };
    std::vector<Entry> order(p.rows.size());
    for (size_t r = 0; r < p.rows.size(); ++r) {
      PosterRecord counts = PosterRecord();
      counts.times = p.rows[r].messages;
      counts.bytes = p.rows[r].bytes;
      counts.lines = p.rows[r].lines;
      order[r] = {RankKeyOf(counts, key), static_cast<uint32_t>(r)};
    }
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
      return a.key != b.key ? a.key > b.key : a.row > b.row;
    });
    period.posters.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      const PeriodRow& r = p.rows[order[i].row];
      const uint32_t runRow = runTimes_->rankOfSlot[static_cast<size_t>(r.slot)];
      period.posters[i] = {static_cast<int32_t>(i + 1), static_cast<int32_t>(runRow), r.messages,
                           r.bytes, r.lines};
      period.totals.times = AddCount(period.totals.times, r.messages);
      period.totals.bytes = AddCount(period.totals.bytes, r.bytes);
      period.totals.lines = AddCount(period.totals.lines, r.lines);
    }
  });
  ConvertPeriodTexts(threads);
}

void ExportTable::ConvertPeriodTexts(size_t threads) {
  // The posters that a period shows, each once.
  textOfRow_.assign(static_cast<size_t>(rows()), -1);
  std::vector<int32_t> shown;
  for (const ExportPeriod& p : periods) {
    for (const ExportPeriodPoster& r : p.posters) {
      int32_t& text = textOfRow_[static_cast<size_t>(r.runRow)];
      if (text >= 0) continue;
      text = static_cast<int32_t>(shown.size());
      shown.push_back(r.runRow);
    }
  }
  idTexts_.resize(shown.size());
  handleTexts_.resize(shown.size());
  const size_t kPerShare = 4096;
  const size_t shares = (shown.size() + kPerShare - 1) / kPerShare;
  RunSideBySide(shares, threads, [this, &shown, kPerShare](size_t share) {
    Utf8FromCp932 utf8;
    ExportValue cell;
    const size_t end = std::min(shown.size(), (share + 1) * kPerShare);
    for (size_t t = share * kPerShare; t < end; ++t) {
      const PosterRecord& p = posters_[shown[t]];
      FillText(p.id, false, utf8, &cell);
      idTexts_[t] = cell.text;
      FillText(p.handle, true, utf8, &cell);
      handleTexts_[t] = cell.text;
    }
  });
}

const std::string& ExportTable::PeriodIdText(int runRow) const {
  return idTexts_[static_cast<size_t>(textOfRow_[static_cast<size_t>(runRow)])];
}

const std::string& ExportTable::PeriodHandleText(int runRow) const {
  return handleTexts_[static_cast<size_t>(textOfRow_[static_cast<size_t>(runRow)])];
}

void ExportTable::PeriodCells(const ExportPeriod& period, int index, Utf8FromCp932& utf8,
                              ExportRow* row) const {
  if (index < 0) {
    const RankingLine line{&period.totals, nullptr, static_cast<int64_t>(period.posters.size()), 0,
                           true};
    Fill(line, utf8, row, &period);
    return;
  }
  const ExportPeriodPoster& p = period.posters[static_cast<size_t>(index)];
  PosterRecord counts = posters_[p.runRow];
  counts.times = p.messages;
  counts.bytes = p.bytes;
  counts.lines = p.lines;
  Fill(RankingLine{&counts, nullptr, p.rank, 0, false}, utf8, row, &period, p.runRow);
}

void ExportTable::Fill(const RankingLine& line, Utf8FromCp932& utf8, ExportRow* row,
                       const ExportPeriod* period, int runRow) const {
  row->cells.resize(columns.size());
  row->times = PosterTimes{{0}, {0}, 0};
  row->isNew = period == nullptr && comparing && line.prev == nullptr;
  row->keyShare = ranking_.KeyShare(line);
  if (period != nullptr && !line.totals) {
    const PosterRecord& p = *line.counts;
    const PosterRecord& all = period->totals;
    switch (SortKeyFrom(settings.Sorttype)) {
      case SortKey::kMessages: row->keyShare = CellRatio(p.times, all.times); break;
      case SortKey::kBytes: row->keyShare = CellRatio(p.bytes, all.bytes); break;
      default: row->keyShare = CellRatio(p.lines, all.lines); break;
    }
    row->keyShare *= 100.0;
  }
  for (size_t j = 0; j < columns.size(); ++j) {
    CellValue value = ranking_.Value(columns[j].kind, line);
    if (period != nullptr && columns[j].kind == ColPer && value.type == CellValue::kRatio)
      value.ratio = row->keyShare;
    ExportValue& cell = row->cells[j];
    cell.number = 0;
    cell.text.clear();
    cell.raw.clear();
    switch (value.type) {
      case CellValue::kMissing: cell.kind = ExportValue::kNone; break;
      case CellValue::kCount:
        cell.kind = ExportValue::kInt;
        cell.number = value.count;
        break;
      // The report prints these with one decimal; the same conversion
      // gives the same digits.
      case CellValue::kRatio:
      case CellValue::kWhole:
        cell.kind = ExportValue::kDecimal;
        AppendDecimal(value.ratio, &cell.text);
        break;
      case CellValue::kText:
        if (runRow >= 0) {
          // A period's line: the texts converted once for all periods.
          cell.kind = ExportValue::kText;
          cell.raw = value.text;
          cell.text =
              columns[j].kind == ColHandle ? PeriodHandleText(runRow) : PeriodIdText(runRow);
        } else {
          FillText(value.text, columns[j].kind == ColHandle, utf8, &cell);
        }
        break;
    }
  }
}

void ExportTable::FillText(const char* bytes, bool handle, Utf8FromCp932& utf8,
                           ExportValue* cell) const {
  cell->kind = ExportValue::kText;
  cell->number = 0;
  cell->raw = bytes;
  cell->text.clear();
  if (textsInCp932)
    AppendCp932Characters(cell->raw.data(), cell->raw.size(), &cell->text);
  else
    utf8.Append(cell->raw.data(), cell->raw.size(), &cell->text);
  if (handle) TrimBlanks(&cell->text);
}

double ExportTable::TopShare() const {
  double top = 0.0;
  for (int i = 0; i < ranking_.rows(); ++i) {
    const double share = ranking_.RowShare(i);
    top = share > top ? share : top;
  }
  return top;
}

std::unique_ptr<ExportForm> MakeExportForm(ExportFormat format, const ExportTable& table) {
  switch (format) {
    case ExportFormat::kCsv: return MakeCsvForm(table);
    case ExportFormat::kTsv: return MakeTsvForm(table);
    case ExportFormat::kJson: return MakeJsonForm(table);
    case ExportFormat::kHtml: return MakeHtmlForm(table);
    case ExportFormat::kText: break;
  }
  return nullptr;
}

void CLogAnalyzer::WriteExport(ExportFormat format, const char* inputPath, const char* prevPath,
                               int withPrev) {
  const std::time_t date = m_reportTime != 0 ? m_reportTime : std::time(nullptr);
  // RunLogs reads "-" as standard input; Run reads its one path as a file.
  std::vector<ExportLog> logs;
  if (m_logCount > 0) {
    for (int i = 0; i < m_logCount; ++i)
      logs.push_back({m_logNames[i], std::strcmp(m_logNames[i], "-") == 0});
  } else {
    logs.push_back({inputPath, false});
  }
  // Only the delimited forms come in CP932; JSON and the page stay UTF-8.
  const bool cp932 =
      m_exportOptions.cp932 && (format == ExportFormat::kCsv || format == ExportFormat::kTsv);
  const ExportTable table(*this, withPrev, m_givenSettings, logs, prevPath, date, m_exportOptions,
                          cp932);
  const std::unique_ptr<ExportForm> form = MakeExportForm(format, table);
  if (form == nullptr) return;
  std::string text;
  form->Head(&text);
  m_outFile.Write(text.data(), text.size());
  WriteRowsInShares(m_outFile, table.rows(), RowBytes(table, *form),
                    [&table, &form]() -> std::unique_ptr<RowFormatter> {
                      return std::make_unique<ExportRows>(table, *form);
                    });
  text.clear();
  form->Foot(&text);
  m_outFile.Write(text.data(), text.size());
  if (!table.periods.empty() && form->WritesPeriods()) {
    // Where each period's lines start, and the bytes of one, about.
    std::vector<size_t> starts;
    size_t lines = 0;
    for (const ExportPeriod& p : table.periods) {
      starts.push_back(lines);
      lines += p.posters.size() + 1;
    }
    PeriodLines first(table, *form, starts);
    text.clear();
    first.Format(0, 1, &text);
    const size_t lineBytes = text.size() + text.size() / 4 + 16;
    WriteRowsInShares(m_outFile, static_cast<int>(lines), lineBytes,
                      [&table, &form, &starts]() -> std::unique_ptr<RowFormatter> {
                        return std::make_unique<PeriodLines>(table, *form, starts);
                      });
  }
  text.clear();
  form->End(&text);
  m_outFile.Write(text.data(), text.size());
}
