// HTML: one page in Japanese that stands alone, for a forum to put up as
// it is: the styles are inline, there is no script, and the page's own
// policy forbids it to load anything. The table has the report's columns
// and a bar for each poster's share of the ranking key; on a narrow
// screen every row becomes a small card, and the page prints on paper in
// black on white.
#include <time.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "engine/base/ranking_names.h"
#include "engine/exports/export_writer.h"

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

void AppendEscaped(std::string* out, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"': *out += "&quot;"; break;
      case '\'': *out += "&#39;"; break;
      default:
        // Control characters are errors in an HTML page.
        if ((c < 0x20 && c != '\t') || c == 0x7F)
          *out += "\xEF\xBF\xBD";
        else
          *out += static_cast<char>(c);
    }
  }
}

std::string Escaped(const std::string& text) {
  std::string out;
  AppendEscaped(&out, text);
  return out;
}

// A count with a comma every three digits, and a sign when asked.
void AppendGrouped(int64_t v, bool sign, std::string* out) {
  char digits[24];
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, magnitude);
  const int n = static_cast<int>(r.ptr - digits);
  if (v < 0) {
    *out += '-';
  } else if (sign) {
    *out += '+';
  }
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) *out += ',';
    *out += digits[i];
  }
}

std::string Grouped(int64_t v, bool sign) {
  std::string out;
  AppendGrouped(v, sign, &out);
  return out;
}

// A row's cell, as text for the page.
void AppendCellHtml(const ExportColumn& c, const ExportValue& v, bool isNew, std::string* out) {
  if (c.kind == ColRankDiff) {
    if (v.kind == ExportValue::kNone) {
      *out += isNew ? "<span class=\"new\">NEW</span>" : "–";
      return;
    }
    // The change is previous rank minus rank: positive when the poster
    // moved up.
    if (v.number > 0) {
      *out += "<span class=\"up\">↑";
      AppendInteger(v.number, out);
      *out += "</span>";
    } else if (v.number < 0) {
      *out += "<span class=\"down\">↓";
      AppendInteger(-v.number, out);
      *out += "</span>";
    } else {
      *out += "<span class=\"same\">→</span>";
    }
    return;
  }
  switch (v.kind) {
    case ExportValue::kNone: *out += "–"; return;
    case ExportValue::kText: AppendEscaped(out, v.text); return;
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

std::string TotalsCellHtml(const ExportColumn& c, const ExportValue& v) {
  std::string out;
  switch (c.kind) {
    case ColRank:
    case ColPrevRank: AppendInteger(v.number, &out); return out + "人";
    case ColRankDiff: return Grouped(v.number, true) + "人";
    case ColId: return std::string();
    case ColHandle: return "合計";
    default: AppendCellHtml(c, v, false, &out); return out;
  }
}

std::string JapaneseDate(std::time_t date, bool iso) {
  std::tm tm{};
  localtime_r(&date, &tm);
  char text[64];
  if (iso) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
  } else {
    std::snprintf(text, sizeof text, "%d年%d月%d日", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  }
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

const char kStandardInput[] = "標準入力";

void Figure(std::string* o, const char* name, const std::string& valueHtml) {
  *o += "<dt>";
  *o += name;
  *o += "</dt><dd>" + valueHtml + "</dd>\n";
}

class HtmlForm : public ExportForm {
 public:
  explicit HtmlForm(const ExportTable& table)
      : t_(table),
        key_(table.Label(RankingKeyNameOf(SortKeyFrom(table.settings.Sorttype)).column)),
        barLabel_(key_ + "の比率"),
        top_(table.TopShare()) {
    // The bar follows the handle, or the rank when there were no handle.
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      if (t_.columns[j].kind == ColHandle) barAfter_ = j;
    }
    // Each cell's opening tag, once: its class and, where a narrow screen
    // shows it, its column's name.
    for (const ExportColumn& c : t_.columns) {
      std::string open = "<td class=\"" + std::string(c.info->htmlClass) + "\"";
      if (c.kind != ColRank && c.kind != ColHandle && c.kind != ColRankDiff)
        open += " data-label=\"" + Escaped(*c.label) + "\"";
      cellOpen_.push_back(open + ">");
    }
  }

  void Head(std::string* out) const override {
    std::string& o = *out;
    const std::string date = JapaneseDate(t_.date, false);
    // The page's own title, or the logs' names.
    const bool titled = !t_.options.title.empty();
    const std::string name = Escaped(titled ? t_.options.title : PageNameOfLogs(t_.logs));
    o += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n";
    o += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    o += "<meta name=\"color-scheme\" content=\"light dark\">\n";
    // The page needs nothing from outside, and may load nothing.
    o += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'\">\n";
    o += "<meta name=\"generator\" content=\"" + Escaped(t_.generator) + "\">\n";
    o += "<title>" + name + (titled ? "" : " の発言ランキング（" + date + "）") + "</title>\n";
    o += "<style>\n";
    o += kStyle;
    o += "</style>\n</head>\n<body>\n<header>\n";
    o += "<h1>" + name + (titled ? "" : " の発言ランキング") + "</h1>\n";
    o += "<p class=\"meta\"><time datetime=\"" + JapaneseDate(t_.date, true) + "\">" + date +
         "</time>・" + key_ + "の多い順";
    if (t_.comparing) o += "・前回（" + Escaped(BaseName(t_.previous)) + "）と比較";
    o += "</p>\n</header>\n<main>\n<div class=\"table\">\n<table>\n<thead>\n<tr>";
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      o += "<th scope=\"col\" class=\"" + std::string(t_.columns[j].info->htmlClass) + "\">" +
           Escaped(*t_.columns[j].label) + "</th>";
      if (j == barAfter_) o += "<th scope=\"col\" class=\"c-bar\">" + barLabel_ + "</th>";
    }
    o += "</tr>\n</thead>\n<tbody>\n";
  }

  void Row(int, const ExportRow& row, std::string* out) const override {
    std::string& o = *out;
    o += "<tr>";
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      o += cellOpen_[j];
      AppendCellHtml(t_.columns[j], row.cells[j], row.isNew, out);
      o += "</td>";
      if (j == barAfter_) Bar(row.keyShare, out);
    }
    o += "</tr>\n";
  }

  void Foot(std::string* out) const override {
    std::string& o = *out;
    if (t_.rows() == 0) {
      // An empty body would be dropped by some tools; say why it is empty.
      o += "<tr class=\"empty\"><td colspan=\"" + std::to_string(t_.columns.size() + 1) +
           "\">投稿者はいません</td></tr>\n";
    }
    o += "</tbody>\n<tfoot>\n<tr>";
    for (size_t j = 0; j < t_.columns.size(); ++j) {
      const ExportColumn& c = t_.columns[j];
      if (c.kind == ColHandle) {
        o += "<th scope=\"row\" class=\"c-handle\">合計</th>";
      } else {
        o += "<td class=\"";
        o += c.info->htmlClass;
        o += "\"";
        if (c.kind != ColRank && c.kind != ColId) o += " data-label=\"" + Escaped(*c.label) + "\"";
        o += ">" + TotalsCellHtml(c, t_.totals.cells[j]) + "</td>";
      }
      if (j == barAfter_) o += "<td class=\"c-bar\"></td>";
    }
    o += "</tr>\n</tfoot>\n</table>\n</div>\n</main>\n";
    Footer(out);
    o += "</body>\n</html>\n";
  }

 private:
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

  void Footer(std::string* o) const {
    const RunSummary& s = t_.summary;
    *o += "<footer>\n<h2>この集計について</h2>\n<dl>\n";
    Figure(o, "見つかった発言",
           Grouped(s.Messages(), false) + " 件（番号付きの見出し " +
               Grouped(s.headers[kNumberedLayout], false) + "・HP形式の見出し " +
               Grouped(s.headers[kHpLayout], false) + "）");
    Figure(o, "投稿者", Grouped(s.posters, false) + " 人");
    Figure(o, "表に入りきらなかった投稿者",
           Grouped(s.postersDropped, false) + (s.postersDroppedExact ? " 人" : " 人以上") +
               "（数えなかった発言 " + Grouped(s.messagesDropped, false) + " 件）");
    Figure(o, "最初の見出しより前の本文",
           Grouped(s.leadLines, false) + " 行・" + Grouped(s.leadBytes, false) +
               " バイト（だれの分にも数えていません）");
    Figure(o, "読んだ行", Grouped(s.chunks, false) + " 行・" + Grouped(s.bytes, false) + " バイト");
    std::string prev = Escaped(BaseName(t_.previous));
    switch (s.comparison) {
      case Comparison::kNotAsked: Figure(o, "前回との比較", "なし"); break;
      case Comparison::kMade:
        Figure(o, "前回との比較",
               prev + " の " + Grouped(s.prevRowsRead, false) + " 行を読み、" +
                   Grouped(s.prevRowsMatched, false) + " 行が今回の投稿者と一致");
        break;
      case Comparison::kNoRows:
        Figure(o, "前回との比較", prev + " から読める行がなく、比較していません");
        break;
      case Comparison::kNoTotals:
        Figure(o, "前回との比較", prev + " が合計の行の前で終わっていて、比較していません");
        break;
    }
    if (s.comparison == Comparison::kMade &&
        (s.timesChangeOff || s.bytesChangeOff || s.linesChangeOff)) {
      // The change columns that the previous report could not give.
      std::string off;
      auto add = [this, &off](bool on, ColumnKind kind) {
        if (!on) return;
        if (!off.empty()) off += "・";
        off += t_.Label(kind);
      };
      add(s.timesChangeOff, ColTimesDiff);
      add(s.bytesChangeOff, ColBytesDiff);
      add(s.linesChangeOff, ColLinesDiff);
      Figure(o, "前回にない列", off + "（出していません）");
    }
    *o += "</dl>\n<p>" + Escaped(t_.generator) + " で作成</p>\n</footer>\n";
  }

  const ExportTable& t_;
  const std::string key_;  // the ranking key's name
  const std::string barLabel_;
  const double top_;
  size_t barAfter_ = 0;
  std::vector<std::string> cellOpen_;
};

}  // namespace

std::string PageNameOfLogs(const std::vector<ExportLog>& logs) {
  if (logs.empty()) return std::string();
  const ExportLog& first = logs.front();
  const ExportLog& last = logs.back();
  auto named = [](const ExportLog& log, bool withFolder) -> std::string {
    if (log.standardInput) return kStandardInput;
    return withFolder ? FolderAndName(log.path) : BaseName(log.path);
  };
  if (logs.size() == 1) return named(first, false);
  // Two logs of one name apart by their folders (a month's folders of a
  // forum.log each) are told apart by the folders.
  const bool sameName =
      !first.standardInput && !last.standardInput && BaseName(first.path) == BaseName(last.path);
  return named(first, sameName) + "〜" + named(last, sameName) + "（" +
         std::to_string(logs.size()) + "件）";
}

std::unique_ptr<ExportForm> MakeHtmlForm(const ExportTable& table) {
  return std::make_unique<HtmlForm>(table);
}
