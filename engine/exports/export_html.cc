// HTML: one page in Japanese (or English) that stands alone, for a forum
// to put up as it is: the styles are inline, there is no script, and the
// page's own policy forbids it to load anything. The table has the
// report's columns and a bar for each poster's share of the ranking key;
// on a narrow screen every row becomes a small card, and the page prints
// on paper in black on white. Where the run's messages are dated, the
// page shows when they were written too: the period in the heading, each
// poster's first and last message and a small chart of its days or
// months, charts by hour, weekday and along the run, and with periods
// ranked on their own a table of each.
#include <time.h>

#include <cstdio>
#include <cstring>

#include "engine/base/ranking_names.h"
#include "engine/exports/export_writer.h"
#include "engine/exports/html_charts.h"
#include "engine/exports/html_words.h"
#include "engine/report/ranking_cells.h"

namespace {

const char kStyle[] =
    ":root{color-scheme:light dark;--fg:#1f2328;--bg:#fff;--muted:#59636e;--line:#d1d9e0;"
    "--head:#f0f3f6;--bar:#2f6feb;--track:#e6ebf1;--up:#1a7f37;--down:#c62828;--new:#9a6700}\n"
    "@media (prefers-color-scheme:dark){:root{--fg:#e6edf3;--bg:#0d1117;--muted:#9198a1;"
    "--line:#3d444d;--head:#161b22;--bar:#4493f8;--track:#262c36;--up:#3fb950;--down:#f85149;"
    "--new:#d29922}}\n"
    "*{box-sizing:border-box}\n"
    "html{-webkit-text-size-adjust:100%;text-size-adjust:100%}\n"
    "body{margin:0 auto;max-width:80rem;padding:1rem;background:var(--bg);color:var(--fg);"
    "font-family:system-ui,-apple-system,\"Hiragino Sans\",\"Noto Sans CJK JP\",\"Yu Gothic UI\","
    "Meiryo,IPAPGothic,sans-serif;line-height:1.5}\n"
    "h1{font-size:1.35rem;margin:0;overflow-wrap:anywhere}\n"
    ".meta{color:var(--muted);margin:.2rem 0 1rem;font-size:.9rem}\n"
    // A selection of many columns scrolls in its box, never the page.
    ".table{overflow-x:auto}\n"
    "table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}\n"
    "th,td{padding:.35rem .5rem;border-bottom:1px solid var(--line);text-align:right;"
    "white-space:nowrap;vertical-align:middle}\n"
    "thead th{background:var(--head);font-size:.8rem;font-weight:600;vertical-align:bottom}\n"
    ".c-id,.c-handle{text-align:left}\n"
    "td.c-id{color:var(--muted);font-family:ui-monospace,monospace;font-size:.85rem}\n"
    "td.c-handle{white-space:normal;overflow-wrap:anywhere;font-weight:600;min-width:7.5rem}\n"
    "td.c-bar{width:25%;min-width:5rem}\n"
    ".bar{display:block;height:.75rem;background:var(--track);border-radius:2px;"
    "-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"
    ".bar>span{display:block;height:100%;background:var(--bar);border-radius:2px;"
    "font-size:0;line-height:0;color:transparent;overflow:hidden;"
    "-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"
    ".up{color:var(--up)}.down{color:var(--down)}.same{color:var(--muted)}"
    ".new{color:var(--new);font-weight:700}\n"
    "tfoot td,tfoot th{font-weight:700;border-top:2px solid var(--fg);border-bottom:0}\n"
    "tr.empty td{text-align:center;color:var(--muted)}\n"
    "footer{margin-top:1.5rem;color:var(--muted);font-size:.8rem}\n"
    "footer h2{font-size:.85rem;margin:0 0 .3rem}\n"
    "footer dl{display:grid;grid-template-columns:max-content 1fr;gap:.1rem 1rem;margin:0}\n"
    "footer dt{font-weight:600}footer dd{margin:0;overflow-wrap:anywhere}\n"
    "footer p{margin:.6rem 0 0}\n"
    // A narrow screen: each row a card, the rank and handle first, the bar
    // under them, then every other value with its column's name.
    "@media (max-width:54rem){\n"
    ".table{overflow-x:visible}\n"
    "body{padding:.75rem}\n"
    "thead{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}\n"
    "table,tbody,tfoot{display:block}\n"
    "tr{display:flex;flex-wrap:wrap;align-items:baseline;gap:0 .75rem;padding:.5rem 0;"
    "border-bottom:1px solid var(--line)}\n"
    "tfoot tr{border-top:2px solid var(--fg);border-bottom:0}\n"
    "th,td{display:block;border:0;padding:0;text-align:left}\n"
    "tfoot td,tfoot th{border:0}\n"
    "td[data-label]{order:4;font-size:.85rem}\n"
    "td[data-label]::before{content:attr(data-label) \" \";color:var(--muted);font-size:.75rem;"
    "font-weight:400}\n"
    ".c-rank{order:0;font-size:1.1rem;font-weight:700;min-width:2.2rem}\n"
    "td.c-handle,th.c-handle{order:1;flex:1 1 8rem;font-size:1rem}\n"
    "td.c-change{order:2}td.c-change::before{content:none}\n"
    "td.c-bar{order:3;flex:1 0 100%;width:auto;margin:.2rem 0}\n"
    "}\n"
    "@media print{\n"
    ":root{--fg:#000;--bg:#fff;--muted:#444;--line:#999;--head:#eee;--bar:#555;--track:#ddd;"
    "--up:#000;--down:#000;--new:#000}\n"
    "body{max-width:none;padding:0;font-size:10pt}\n"
    "thead{display:table-header-group}tfoot{display:table-footer-group}\n"
    "tr{break-inside:avoid}\n"
    "}\n";

// What the page's style adds where the messages are dated: the period in
// the heading, the charts, the posters' own charts and times, and the
// tables of the periods, which stay tables on a narrow screen (a few
// columns, the ID left out there) rather than become cards.
const char kTimeStyle[] =
    "h1 .span{display:inline-block;font-size:.75em;font-weight:400;color:var(--muted)}\n"
    "main>section{margin-top:2rem}\n"
    "main h2{font-size:1.1rem;margin:0 0 .3rem}\n"
    "main h3{font-size:.95rem;margin:1.5rem 0 .3rem}\n"
    ".note{color:var(--muted);font-size:.85rem;margin:0 0 .8rem}\n"
    ".charts{display:grid;grid-template-columns:repeat(2,minmax(0,1fr));gap:1rem 2rem}\n"
    ".charts .wide{grid-column:1/-1}\n"
    "figure{margin:0;min-width:0}\n"
    "figcaption{font-size:.85rem;font-weight:600;margin-bottom:.25rem}\n"
    ".plot{display:flex;align-items:flex-start}\n"
    ".plot svg{display:block;flex:none;overflow:hidden}\n"
    ".plot svg.bars{flex:1 1 auto;min-width:0}\n"
    ".plot text{fill:var(--muted);font-size:11px;font-family:inherit}\n"
    ".axis text{text-anchor:end}\n"
    ".plot line{stroke:var(--line);stroke-width:1}\n"
    ".plot rect{fill:var(--bar)}\n"
    "td.c-first,td.c-last{color:var(--muted);font-size:.85rem}\n"
    "td.c-spark{width:8rem;min-width:5rem}\n"
    ".spark{display:block;width:100%;height:1.1rem;border-bottom:1px solid var(--line)}\n"
    ".spark path{fill:none;stroke:var(--bar)}\n"
    // The periods side by side where the page is wide enough.
    ".period-list{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(26rem,100%),1fr));"
    "gap:0 2rem;align-items:start}\n"
    // A period's cells have no class of their own, for the bytes of many
    // periods' rows: rank, change, ID, handle, count, share.
    ".period tr>:nth-child(3),.period tr>:nth-child(4){text-align:left}\n"
    ".period td:nth-child(3){color:var(--muted);font-family:ui-monospace,monospace;"
    "font-size:.85rem}\n"
    ".period tr>:nth-child(4){white-space:normal;overflow-wrap:anywhere;font-weight:600;"
    "min-width:6rem}\n"
    "@media (max-width:54rem){\n"
    ".charts{grid-template-columns:minmax(0,1fr)}\n"
    "td.c-spark{order:5;flex:1 0 100%;width:auto}\n"
    ".period table{display:table;width:100%}\n"
    ".period thead{position:static;width:auto;height:auto;overflow:visible;clip:auto;"
    "display:table-header-group}\n"
    ".period tbody{display:table-row-group}.period tfoot{display:table-footer-group}\n"
    ".period tr{display:table-row;padding:0;border:0}\n"
    ".period th,.period td{display:table-cell;padding:.25rem .3rem;"
    "border-bottom:1px solid var(--line);text-align:right}\n"
    ".period tr>:nth-child(4){text-align:left}.period tr>:nth-child(3){display:none}\n"
    ".period tfoot td,.period tfoot th{border-top:2px solid var(--fg);border-bottom:0}\n"
    ".period thead th{font-size:.75rem}\n"
    "}\n"
    "@media print{\n"
    ".charts{display:block}.charts figure,.period{break-inside:avoid;margin-bottom:1rem}\n"
    "}\n";

// A rank change, previous rank minus rank: positive when the poster
// moved up.
void AppendRankChange(int64_t change, std::string* out) {
  if (change > 0) {
    *out += "<span class=\"up\">↑";
    AppendInteger(change, out);
    *out += "</span>";
  } else if (change < 0) {
    *out += "<span class=\"down\">↓";
    AppendInteger(-change, out);
    *out += "</span>";
  } else {
    *out += "<span class=\"same\">→</span>";
  }
}

// A row's cell, as text for the page.
void AppendCellHtml(const ExportColumn& c, const ExportValue& v, bool isNew, std::string* out) {
  if (c.kind == ColRankDiff) {
    if (v.kind == ExportValue::kNone) {
      *out += isNew ? "<span class=\"new\">NEW</span>" : "–";
      return;
    }
    AppendRankChange(v.number, out);
    return;
  }
  switch (v.kind) {
    case ExportValue::kNone: *out += "–"; return;
    case ExportValue::kText: AppendHtmlEscaped(out, v.text); return;
    case ExportValue::kDecimal:
      *out += v.text;
      if (c.kind == ColPer) *out += '%';
      return;
    case ExportValue::kInt:
      // Ranks are written bare; counts grouped, their changes signed.
      if (c.kind == ColRank || c.kind == ColPrevRank) {
        AppendInteger(v.number, out);
      } else {
        AppendGrouped(v.number, c.info->prevMode == kJoinedChange, out);
      }
      return;
  }
}

std::string IsoRunDate(std::time_t date) {
  std::tm tm{};
  localtime_r(&date, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return base.empty() ? path : base;
}

// The file name with the name of the folder it is in, where the path has
// one: "logs/2026-01/forum.log" is "2026-01/forum.log".
std::string FolderAndName(const std::string& path) {
  const std::string name = BaseName(path);
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0 || name == path) return name;
  const size_t before = path.find_last_of('/', slash - 1);
  const size_t start = before == std::string::npos ? 0 : before + 1;
  if (start == slash) return name;
  return path.substr(start, slash - start) + "/" + name;
}

void Figure(std::string* o, const char* name, const std::string& valueHtml) {
  *o += "<dt>";
  *o += name;
  *o += "</dt><dd>" + valueHtml + "</dd>\n";
}

// A message's time in a cell: its day, and its time to the second for
// the machine.
void AppendTimeCell(LocalTime t, const PageWords& w, bool withYear, std::string* out) {
  char iso[kIsoTimeSize];
  WriteIsoTime(t, iso);
  *out += "<time datetime=\"";
  *out += iso;
  *out += "\">";
  *out += w.CellDate(t.Day(), withYear);
  *out += "</time>";
}

class HtmlForm : public ExportForm {
 public:
  explicit HtmlForm(const ExportTable& table)
      : t_(table),
        w_(table.options.language),
        key_(Label(RankingKeyNameOf(SortKeyFrom(table.settings.Sorttype)).column)),
        keyWords_(w_.English() ? LowerFirst(key_) : key_),
        barLabel_(w_.BarLabel(keyWords_)),
        top_(table.TopShare()),
        dated_(table.times != nullptr && table.times->dated() > 0) {
    // The bar follows the handle, or the rank when there were no handle.
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      if (t_.columns[j].kind == ColHandle) barAfter_ = j;
    }
    // Each cell's opening tag, once: its class and, where a narrow screen
    // shows it, its column's name.
    for (const ExportColumn& c : t_.columns) {
      labels_.push_back(HtmlEscaped(Label(static_cast<ColumnKind>(c.kind))));
      std::string open = "<td class=\"" + std::string(c.info->htmlClass) + "\"";
      if (c.kind != ColRank && c.kind != ColHandle && c.kind != ColRankDiff)
        open += " data-label=\"" + labels_.back() + "\"";
      cellOpen_.push_back(open + ">");
    }
    if (dated_) {
      withYear_ =
          CivilFromDays(t_.times->first().Day()).year != CivilFromDays(t_.times->last().Day()).year;
      PreviousRanks();
    }
  }

  void Head(std::string* out) const override {
    std::string& o = *out;
    const std::string date = w_.RunDate(t_.date);
    // The page's own title, or the logs' names.
    const bool titled = !t_.options.title.empty();
    const std::string name =
        HtmlEscaped(titled ? t_.options.title : PageNameOfLogs(t_.logs, t_.options.language));
    o += "<!DOCTYPE html>\n<html lang=\"";
    o += w_.Lang();
    o += "\">\n<head>\n<meta charset=\"utf-8\">\n";
    o += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    o += "<meta name=\"color-scheme\" content=\"light dark\">\n";
    // The page needs nothing from outside, and may load nothing.
    o += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'\">\n";
    o += "<meta name=\"generator\" content=\"" + HtmlEscaped(t_.generator) + "\">\n";
    o += "<title>" + (titled ? name : w_.Title(name, date)) + "</title>\n";
    o += "<style>\n";
    o += kStyle;
    if (dated_) {
      o += kTimeStyle;
      // The posters' bars as wide as the timeline's length allows.
      o += ".spark path{stroke-width:";
      AppendFixed(SparklineStroke(t_.timeline.counts.size()), 2, out);
      o += "px}\n";
    }
    o += "</style>\n</head>\n<body>\n<header>\n";
    o += "<h1>" + (titled ? name : w_.Heading(name));
    if (dated_) {
      o += " <span class=\"span\">" +
           w_.PeriodHtml(t_.times->first().Day(), t_.times->last().Day()) + "</span>";
    }
    o += "</h1>\n";
    o += "<p class=\"meta\">" +
         w_.MetaLine("<time datetime=\"" + IsoRunDate(t_.date) + "\">" + date + "</time>",
                     keyWords_, t_.comparing, HtmlEscaped(BaseName(t_.previous)));
    o += "</p>\n</header>\n<main>\n<div class=\"table\">\n<table>\n<thead>\n<tr>";
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      o += "<th scope=\"col\" class=\"" + std::string(t_.columns[j].info->htmlClass) + "\">" +
           labels_[j] + "</th>";
      if (j == barAfter_) o += "<th scope=\"col\" class=\"c-bar\">" + barLabel_ + "</th>";
    }
    if (dated_) {
      o += "<th scope=\"col\" class=\"c-first\">";
      o += w_.FirstMessage();
      o += "</th><th scope=\"col\" class=\"c-last\">";
      o += w_.LastMessage();
      o += "</th><th scope=\"col\" class=\"c-spark\">";
      o += w_.PosterChart(t_.timeline.byMonth);
      o += "</th>";
    }
    o += "</tr>\n</thead>\n<tbody>\n";
  }

  void Row(int index, const ExportRow& row, std::string* out) const override {
    std::string& o = *out;
    o += "<tr>";
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      o += cellOpen_[j];
      AppendCellHtml(t_.columns[j], row.cells[j], row.isNew, out);
      o += "</td>";
      if (j == barAfter_) Bar(row.keyShare, out);
    }
    if (dated_) PosterTimesCells(index, row.times, out);
    o += "</tr>\n";
  }

  void Foot(std::string* out) const override {
    std::string& o = *out;
    if (t_.rows() == 0) {
      // An empty body would be dropped by some tools; say why it is empty.
      o += "<tr class=\"empty\"><td colspan=\"" +
           std::to_string(t_.columns.size() + (dated_ ? 4 : 1)) + "\">" + w_.NoPosters() +
           "</td></tr>\n";
    }
    o += "</tbody>\n<tfoot>\n<tr>";
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      const ExportColumn& c = t_.columns[j];
      if (c.kind == ColHandle) {
        o += "<th scope=\"row\" class=\"c-handle\">";
        o += w_.Total();
        o += "</th>";
      } else {
        o += "<td class=\"";
        o += c.info->htmlClass;
        o += "\"";
        if (c.kind != ColRank && c.kind != ColId) o += " data-label=\"" + labels_[j] + "\"";
        o += ">" + TotalsCellHtml(c, t_.totals.cells[j]) + "</td>";
      }
      if (j == barAfter_) o += "<td class=\"c-bar\"></td>";
    }
    if (dated_) {
      const TimeTally& times = *t_.times;
      PosterTimesCells(-1, PosterTimes{times.first(), times.last(), 0}, out);
    }
    o += "</tr>\n</tfoot>\n</table>\n</div>\n";
    if (dated_) TimeViews(out);
    if (!t_.periods.empty()) {
      o += "<section class=\"periods\" aria-labelledby=\"periods\">\n<h2 id=\"periods\">" +
           w_.PeriodsHeading(static_cast<PeriodKind>(t_.periodKind)) + "</h2>\n<p class=\"note\">" +
           w_.PeriodsNote() + "</p>\n<div class=\"period-list\">\n";
    }
  }

  bool WritesPeriods() const override { return true; }

  void PeriodLine(size_t k, int index, Utf8FromCp932&, ExportRow*,
                  std::string* out) const override {
    std::string& o = *out;
    const ExportPeriod& p = t_.periods[k];
    const SortKey key = SortKeyFrom(t_.settings.Sorttype);
    const int32_t total = KeyOf(p.totals.times, p.totals.bytes, p.totals.lines, key);
    if (index == 0) {
      o += "<section class=\"period\" data-period=\"" + p.name + "\">\n<h3>" +
           w_.PeriodName(static_cast<PeriodKind>(t_.periodKind), p.key) +
           "</h3>\n<table>\n<thead>\n<tr>" + periodHead_ + "</tr>\n</thead>\n<tbody>\n";
    }
    if (index < 0) {
      o += "</tbody>\n<tfoot>\n<tr><td>" +
           w_.TotalsPosters(static_cast<int64_t>(p.posters.size()), false) +
           "</td><td></td><td></td><th scope=\"row\">" + w_.Total() + "</th><td>";
      AppendGrouped(total, false, out);
      o += "</td><td>100.0%</td></tr>\n</tfoot>\n</table>\n</section>\n";
      return;
    }
    const ExportPeriodPoster& r = p.posters[static_cast<size_t>(index)];
    const int32_t count = KeyOf(r.messages, r.bytes, r.lines, key);
    o += "<tr><td>";
    AppendInteger(r.rank, out);
    o += "</td><td>";
    const int32_t before = previousRank_[k][static_cast<size_t>(index)];
    if (before < 0) {
      o += "–";
    } else if (before == 0) {
      o += "<span class=\"new\">NEW</span>";
    } else {
      AppendRankChange(static_cast<int64_t>(before) - r.rank, out);
    }
    o += "</td><td>";
    AppendHtmlEscaped(out, t_.PeriodIdText(r.runRow));
    o += "</td><td>";
    AppendHtmlEscaped(out, t_.PeriodHandleText(r.runRow));
    o += "</td><td>";
    AppendGrouped(count, false, out);
    o += "</td><td>";
    AppendDecimal(CellRatio(count, total) * 100.0, out);
    o += "%</td></tr>\n";
  }

  void End(std::string* out) const override {
    std::string& o = *out;
    if (!t_.periods.empty()) o += "</div>\n</section>\n";
    o += "</main>\n";
    Footer(out);
    o += "</body>\n</html>\n";
  }

 private:
  static std::string LowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
      text[0] = static_cast<char>(text[0] + 32);
    return text;
  }
  static int32_t KeyOf(int32_t messages, int32_t bytes, int32_t lines, SortKey key) {
    switch (key) {
      case SortKey::kMessages: return messages;
      case SortKey::kBytes: return bytes;
      default: return lines;
    }
  }

  // A column's name in the page's language.
  std::string Label(ColumnKind kind) const { return w_.ColumnLabel(kind, t_.Label(kind)); }

  std::string TotalsCellHtml(const ExportColumn& c, const ExportValue& v) const {
    std::string out;
    switch (c.kind) {
      case ColRank:
      case ColPrevRank: return w_.TotalsPosters(v.number, false);
      case ColRankDiff: return w_.TotalsPosters(v.number, true);
      case ColId: return std::string();
      case ColHandle: return w_.Total();
      default: AppendCellHtml(c, v, false, &out); return out;
    }
  }

  // Each period's posters' ranks in the period before it: -1 in the
  // first period, which has none before it, 0 for a poster who did not
  // write in it. Made once, as the lines are written side by side.
  void PreviousRanks() {
    if (t_.periods.empty()) return;
    std::vector<int32_t> rankBefore(static_cast<size_t>(t_.rows()), 0);
    previousRank_.resize(t_.periods.size());
    for (size_t k = 0; k < t_.periods.size(); ++k) {
      const std::vector<ExportPeriodPoster>& posters = t_.periods[k].posters;
      std::vector<int32_t>& before = previousRank_[k];
      before.resize(posters.size());
      for (size_t i = 0; i < posters.size(); ++i)
        before[i] = k == 0 ? -1 : rankBefore[static_cast<size_t>(posters[i].runRow)];
      if (k > 0) {
        for (const ExportPeriodPoster& r : t_.periods[k - 1].posters)
          rankBefore[static_cast<size_t>(r.runRow)] = 0;
      }
      for (const ExportPeriodPoster& r : posters)
        rankBefore[static_cast<size_t>(r.runRow)] = r.rank;
    }
    // The periods' column heads, the same in each.
    for (const std::string& head :
         {HtmlEscaped(Label(ColRank)), std::string(w_.Change()), HtmlEscaped(Label(ColId)),
          HtmlEscaped(Label(ColHandle)), HtmlEscaped(key_), HtmlEscaped(Label(ColPer))})
      periodHead_ += "<th scope=\"col\">" + head + "</th>";
  }

  // A poster's bar, drawn to the scale of the largest share, which fills
  // its cell, with the share as its own text for readers that do not see
  // it.
  void Bar(double share, std::string* out) const {
    std::string& o = *out;
    std::string figure;
    AppendDecimal(share, &figure);
    o += "<td class=\"c-bar\"><span class=\"bar\" title=\"";
    o += barLabel_;
    o += ' ';
    o += figure;
    o += "%\"><span style=\"width:";
    AppendDecimal(top_ > 0.0 ? share / top_ * 100.0 : 0.0, out);
    o += "%\">";
    o += figure;
    o += "%</span></span></td>";
  }

  // The first and the last message of the poster of row `index` and its
  // chart; with `index` -1, the run's first and last message, and no
  // chart.
  void PosterTimesCells(int index, const PosterTimes& times, std::string* out) const {
    std::string& o = *out;
    const bool any = index < 0 || times.activeDays > 0;
    auto cell = [this, any, out](const char* cls, const char* label, LocalTime t) {
      *out += "<td class=\"";
      *out += cls;
      *out += "\" data-label=\"";
      *out += label;
      *out += "\">";
      if (any) {
        AppendTimeCell(t, w_, withYear_, out);
      } else {
        *out += "–";
      }
      *out += "</td>";
    };
    cell("c-first", w_.FirstMessage(), times.first);
    cell("c-last", w_.LastMessage(), times.last);
    o += "<td class=\"c-spark\">";
    if (index >= 0 && t_.HasPoints() && t_.PointsBegin(index) != t_.PointsEnd(index)) {
      AppendSparkline(t_.PointsBegin(index), t_.PointsEnd(index), t_.timeline.counts.size(), w_,
                      t_.timeline.byMonth, out);
    }
    o += "</td>";
  }

  // The charts of the dated messages: by hour, by weekday, and along the
  // run by day or by month.
  void TimeViews(std::string* out) const {
    std::string& o = *out;
    const TimeTally& times = *t_.times;
    o += "<section class=\"times\" aria-labelledby=\"times\">\n<h2 id=\"times\">";
    o += w_.TimesHeading();
    o += "</h2>\n<p class=\"note\">" + w_.DatedNote(times.dated(), times.undated()) +
         "</p>\n<div class=\"charts\">\n";

    std::vector<ChartBar> bars;
    std::vector<ChartTick> ticks;
    for (int h = 0; h < 24; ++h) {
      bars.push_back({times.byHour()[h], std::to_string(h), w_.HourBar(h, times.byHour()[h])});
      if (h % 3 == 0)
        ticks.push_back({static_cast<size_t>(h), std::to_string(h) + (w_.English() ? "" : "時")});
    }
    AppendBarChart(w_.ByHour(), bars, ticks, false, "chart", out);

    bars.clear();
    ticks.clear();
    const std::array<int64_t, 7> weekdays = times.ByWeekday();
    for (int d = 0; d < 7; ++d) {
      const int64_t n = weekdays[static_cast<size_t>(d)];
      bars.push_back({n, std::to_string(d + 1), w_.WeekdayBar(d, n)});
      ticks.push_back({static_cast<size_t>(d), w_.WeekdayShort(d)});
    }
    AppendBarChart(w_.ByWeekday(), bars, ticks, false, "chart", out);

    bars.clear();
    ticks.clear();
    const ExportTimeline& line = t_.timeline;
    char name[kIsoDateSize];
    for (size_t i = 0; i < line.counts.size(); ++i) {
      const int64_t unit = line.start + static_cast<int64_t>(i);
      const int64_t n = line.counts[i];
      if (n == 0) {
        bars.push_back({0, std::string(), std::string()});
        continue;
      }
      if (line.byMonth) {
        WriteIsoMonth(MonthKeyYear(unit), MonthKeyMonth(unit), name);
      } else {
        WriteIsoDate(unit, name);
      }
      bars.push_back({n, name, line.byMonth ? w_.MonthBar(unit, n) : w_.DayBar(unit, n)});
    }
    bool years = false;
    const size_t most = line.byMonth ? (w_.English() ? 5 : 4) : (w_.English() ? 6 : 5);
    for (size_t at : TimelineTicks(line.byMonth, line.start, line.counts.size(), most, 6, &years)) {
      const int64_t unit = line.start + static_cast<int64_t>(at);
      ticks.push_back({at, !line.byMonth ? w_.DayTick(unit)
                           : years       ? w_.YearTick(MonthKeyYear(unit))
                                         : w_.MonthTick(unit)});
    }
    AppendBarChart(line.byMonth ? w_.ByMonth() : w_.ByDay(), bars, ticks, true, "chart wide", out);
    o += "</div>\n</section>\n";
  }

  void Footer(std::string* o) const {
    const RunSummary& s = t_.summary;
    *o += "<footer>\n<h2>";
    *o += w_.AboutHeading();
    *o += "</h2>\n<dl>\n";
    Figure(o, w_.MessagesFound(),
           w_.MessagesFoundValue(s.Messages(), s.headers[kNumberedLayout], s.headers[kHpLayout]));
    Figure(o, w_.Posters(), w_.PostersValue(s.posters));
    Figure(o, w_.Dropped(),
           w_.DroppedValue(s.postersDropped, s.postersDroppedExact, s.messagesDropped));
    Figure(o, w_.Lead(), w_.LeadValue(s.leadLines, s.leadBytes));
    Figure(o, w_.Read(), w_.ReadValue(s.chunks, s.bytes));
    std::string prev = HtmlEscaped(BaseName(t_.previous));
    switch (s.comparison) {
      case Comparison::kNotAsked: Figure(o, w_.Comparison(), w_.NoComparison()); break;
      case Comparison::kMade:
        Figure(o, w_.Comparison(), w_.Compared(prev, s.prevRowsRead, s.prevRowsMatched));
        break;
      case Comparison::kNoRows: Figure(o, w_.Comparison(), w_.NoRows(prev)); break;
      case Comparison::kNoTotals: Figure(o, w_.Comparison(), w_.NoTotals(prev)); break;
    }
    if (s.comparison == Comparison::kMade &&
        (s.timesChangeOff || s.bytesChangeOff || s.linesChangeOff)) {
      // The change columns that the previous report could not give.
      std::string off;
      auto add = [this, &off](bool on, ColumnKind kind) {
        if (!on) return;
        if (!off.empty()) off += w_.ListSeparator();
        off += HtmlEscaped(Label(kind));
      };
      add(s.timesChangeOff, ColTimesDiff);
      add(s.bytesChangeOff, ColBytesDiff);
      add(s.linesChangeOff, ColLinesDiff);
      Figure(o, w_.ColumnsOff(), w_.ColumnsOffValue(off));
    }
    *o += "</dl>\n<p>" + w_.MadeWith(HtmlEscaped(t_.generator)) + "</p>\n</footer>\n";
  }

  const ExportTable& t_;
  const PageWords w_;
  const std::string key_;       // the ranking key's name
  const std::string keyWords_;  // the same within a sentence
  const std::string barLabel_;
  const double top_;
  const bool dated_;       // the page shows the time views
  bool withYear_ = false;  // the dated messages span more than one year
  size_t barAfter_ = 0;
  std::vector<std::string> labels_;  // the columns' names, escaped
  std::vector<std::string> cellOpen_;
  std::vector<std::vector<int32_t>> previousRank_;
  std::string periodHead_;
};

}  // namespace

std::string PageNameOfLogs(const std::vector<ExportLog>& logs, PageLanguage language) {
  if (logs.empty()) return std::string();
  const PageWords words(language);
  const ExportLog& first = logs.front();
  const ExportLog& last = logs.back();
  auto named = [&words](const ExportLog& log, bool withFolder) -> std::string {
    if (log.standardInput) return words.StandardInput();
    return withFolder ? FolderAndName(log.path) : BaseName(log.path);
  };
  if (logs.size() == 1) return named(first, false);
  // Two logs of one name apart by their folders (a month's folders of a
  // forum.log each) are told apart by the folders.
  const bool sameName =
      !first.standardInput && !last.standardInput && BaseName(first.path) == BaseName(last.path);
  return words.LogsName(named(first, sameName), named(last, sameName), logs.size());
}

std::unique_ptr<ExportForm> MakeHtmlForm(const ExportTable& table) {
  return std::make_unique<HtmlForm>(table);
}
