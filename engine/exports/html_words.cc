/*
 * Builds the page's texts in English where `en_` is set and in Japanese otherwise, so a change of
 * wording usually has two branches to keep in step. Counts mostly pass through Grouped, which adds
 * commas, while years and days pass through Number, which does not. Dates start as day numbers or
 * month keys, are split into civil parts and are put together by EnglishDay or JapaneseDay. Most
 * results are plain joined text; escaping is a separate step, done by AppendHtmlEscaped, which the
 * charts use for captions and titles.
 */
#include "engine/exports/html_words.h"

#include <time.h>

#include <charconv>
#include <cstdio>

#include "engine/time/calendar.h"

namespace {

const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
// The weekday tables start with Monday at index 0, and WeekdayOf's result indexes them directly.
// The data-key of a weekday bar counts from 1 instead, so the two must not be mixed.
const char* const kWeekdayNames[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                      "Friday", "Saturday", "Sunday"};
const char* const kWeekdayShortEn[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kWeekdayJa[7] = {"月", "火", "水", "木", "金", "土", "日"};

// Digits without commas, as a year needs: 2000 stays 2000 where Grouped would give 2,000. The
// buffer has room for the longest int64_t, 20 characters with its sign, so the conversion cannot
// run out of space.
std::string Number(int64_t v) {
  char text[24];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// Cuts by bytes, which works because the English names are ASCII and have at least three letters;
// May comes out whole.
std::string ShortMonth(int month) { return std::string(kMonthNames[month - 1], 3); }

std::string IsoDate(int64_t day) {
  char text[kIsoDateSize];
  WriteIsoDate(day, text);
  return text;
}

std::string TimeElement(int64_t day, const std::string& text) {
  return "<time datetime=\"" + IsoDate(day) + "\">" + text + "</time>";
}

std::string JapaneseDay(const CivilDate& d, bool withYear) {
  return (withYear ? Number(d.year) + "年" : std::string()) + Number(d.month) + "月" +
         Number(d.day) + "日";
}

// Day before month, the year last if wanted: day 5 of month 3 gives "5 March", or "5 Mar" with
// `shortMonth`.
std::string EnglishDay(const CivilDate& d, bool withYear, bool shortMonth) {
  return Number(d.day) + " " + (shortMonth ? ShortMonth(d.month) : kMonthNames[d.month - 1]) +
         (withYear ? " " + Number(d.year) : std::string());
}

}  // namespace

// Both kinds of quotes are replaced as well, so the result can stand inside a quoted attribute as
// well as between tags. `text` must not be the string that `out` points to, since the loop reads
// it while `out` grows.
void AppendHtmlEscaped(std::string* out, const std::string& text) {
  // The bytes that need nothing, most of them, a run at a time.
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of UTF-8 letters beyond ASCII are 0x80 and up. In a signed char they would be
    // negative, pass the test for control characters below and be replaced; as unsigned they are
    // left as they are.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char* entity;
    switch (c) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      case '\'': entity = "&#39;"; break;
      default:
        // Control characters are errors in an HTML page.
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
          // The replacement character U+FFFD in UTF-8. A line break counts as a control character
          // here and is replaced too; of those below 0x20 only the tab stays.
          entity = "\xEF\xBF\xBD";
          break;
        }
        // This goes on with the for loop, past the appends below the switch, so the byte joins the
        // run that starts at `plain`.
        continue;
    }
    out->append(text, plain, i - plain);
    *out += entity;
    // What lies before `plain` has been written. For "a<b" the entity at index 1 moves it to 2,
    // and the append after the loop adds the "b".
    plain = i + 1;
  }
  out->append(text, plain, text.size() - plain);
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  AppendHtmlEscaped(&out, text);
  return out;
}

void AppendGrouped(int64_t v, bool sign, std::string* out) {
  char digits[24];
  // Negating in unsigned arithmetic is defined for the lowest int64_t too, whose magnitude does
  // not fit in an int64_t.
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, magnitude);
  const int n = static_cast<int>(r.ptr - digits);
  if (v < 0) {
    *out += '-';
  } else if (sign) {
    *out += '+';
  }
  for (int i = 0; i < n; ++i) {
    // A comma goes in where the digits still to come make whole groups of three: of the seven in
    // 1234567, before indexes 1 and 4, giving 1,234,567. The test on i keeps one from standing in
    // front of 123456.
    if (i > 0 && (n - i) % 3 == 0) *out += ',';
    *out += digits[i];
  }
}

std::string Grouped(int64_t v, bool sign) {
  std::string out;
  AppendGrouped(v, sign, &out);
  return out;
}

// ---- The ranking ----

std::string PageWords::Title(const std::string& name, const std::string& date) const {
  return en_ ? Heading(name) + " (" + date + ")" : name + " の発言ランキング（" + date + "）";
}

std::string PageWords::Heading(const std::string& name) const {
  return en_ ? "Ranking of posters in " + name : name + " の発言ランキング";
}

std::string PageWords::RunDate(std::time_t date) const {
  std::tm tm{};
  // The day is that of the machine's local time zone. tm counts years from 1900 and months from 0,
  // while CivilDate takes the full year and months from 1.
  localtime_r(&date, &tm);
  const CivilDate d{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  return en_ ? EnglishDay(d, true, false) : JapaneseDay(d, true);
}

// `dateHtml` is markup and goes in unchanged, so the whole line is markup; `key` and `previous`
// are joined as they come and have to be fit for HTML already.
std::string PageWords::MetaLine(const std::string& dateHtml, const std::string& key, bool comparing,
                                const std::string& previous) const {
  if (en_) {
    return dateHtml + " · ranked by " + key + (comparing ? " · compared with " + previous : "");
  }
  return dateHtml + "・" + key + "の多い順" + (comparing ? "・前回（" + previous + "）と比較" : "");
}

std::string PageWords::ColumnLabel(ColumnKind kind, const std::string& japanese) const {
  if (!en_) return japanese;
  // Short, as the Japanese names are, so that a table of many columns
  // still fits.
  static const char* const kEnglish[kColumnKinds] = {
      "Rank",  "Previous", "Change",    "ID",    "Handle",  "Messages",  "± messages",
      "Bytes", "± bytes",  "Bytes/msg", "Lines", "± lines", "Lines/msg", "Share"};
  // The kind's value is the index, so the list has to keep the order of ColumnKind. A kind added
  // there without a name here would leave a null pointer at the end of the array.
  return kEnglish[kind];
}

std::string PageWords::BarLabel(const std::string& key) const {
  return en_ ? "Share of " + key : key + "の比率";
}

std::string PageWords::TotalsPosters(int64_t n, bool sign) const {
  // A signed number is a change and stands without a noun in English, as "+3"; the Japanese keeps
  // its counter in both forms.
  if (en_) return sign ? Grouped(n, true) : Number(n) + (n == 1 ? " poster" : " posters");
  return (sign ? Grouped(n, true) : Number(n)) + "人";
}

std::string PageWords::LogsName(const std::string& first, const std::string& last,
                                size_t logs) const {
  const std::string n = Number(static_cast<int64_t>(logs));
  return en_ ? first + " – " + last + " (" + n + " logs)" : first + "〜" + last + "（" + n + "件）";
}

// ---- The footer ----

std::string PageWords::MessagesFoundValue(int64_t all, int64_t numbered, int64_t hp) const {
  if (en_) {
    return Grouped(all, false) + " (numbered headers " + Grouped(numbered, false) +
           " · HP headers " + Grouped(hp, false) + ")";
  }
  return Grouped(all, false) + " 件（番号付きの見出し " + Grouped(numbered, false) +
         "・HP形式の見出し " + Grouped(hp, false) + "）";
}

std::string PageWords::PostersValue(int64_t n) const {
  return Grouped(n, false) + (en_ ? "" : " 人");
}

// Without `exact` the number of posters is a lower bound and the words say so: 1200 gives "1,200
// or more". The count of messages is given without such a reserve.
std::string PageWords::DroppedValue(int64_t posters, bool exact, int64_t messages) const {
  if (en_) {
    return Grouped(posters, false) + (exact ? "" : " or more") +
           " (messages not counted: " + Grouped(messages, false) + ")";
  }
  return Grouped(posters, false) + (exact ? " 人" : " 人以上") + "（数えなかった発言 " +
         Grouped(messages, false) + " 件）";
}

std::string PageWords::LeadValue(int64_t lines, int64_t bytes) const {
  if (en_) {
    return Grouped(lines, false) + " lines · " + Grouped(bytes, false) +
           " bytes (counted for nobody)";
  }
  return Grouped(lines, false) + " 行・" + Grouped(bytes, false) +
         " バイト（だれの分にも数えていません）";
}

std::string PageWords::ReadValue(int64_t lines, int64_t bytes) const {
  if (en_) return Grouped(lines, false) + " lines · " + Grouped(bytes, false) + " bytes";
  return Grouped(lines, false) + " 行・" + Grouped(bytes, false) + " バイト";
}

std::string PageWords::Compared(const std::string& previous, int64_t read, int64_t matched) const {
  if (en_) {
    return previous + ": " + Grouped(read, false) + " rows read, " + Grouped(matched, false) +
           " of them posters of this run";
  }
  return previous + " の " + Grouped(read, false) + " 行を読み、" + Grouped(matched, false) +
         " 行が今回の投稿者と一致";
}

std::string PageWords::NoRows(const std::string& previous) const {
  return en_ ? previous + " has no row to read: not compared"
             : previous + " から読める行がなく、比較していません";
}

std::string PageWords::NoTotals(const std::string& previous) const {
  return en_ ? previous + " ends before its totals line: not compared"
             : previous + " が合計の行の前で終わっていて、比較していません";
}

std::string PageWords::ColumnsOffValue(const std::string& list) const {
  return list + (en_ ? " (left out)" : "（出していません）");
}

std::string PageWords::MadeWith(const std::string& generator) const {
  return en_ ? "Made with " + generator : generator + " で作成";
}

// ---- Dates ----

std::string PageWords::LongDate(int64_t day) const {
  const CivilDate d = CivilFromDays(day);
  return en_ ? EnglishDay(d, true, false) : JapaneseDay(d, true);
}

// A period of one day is a single time element. The Japanese end date leaves out its year when
// both days share one, while the English repeats it; the datetime attribute has the full date in
// either case, so nothing is lost to a program that reads the page.
std::string PageWords::PeriodHtml(int64_t first, int64_t last) const {
  if (first == last) return TimeElement(first, LongDate(first));
  const CivilDate a = CivilFromDays(first), b = CivilFromDays(last);
  if (en_) return TimeElement(first, LongDate(first)) + " – " + TimeElement(last, LongDate(last));
  return TimeElement(first, LongDate(first)) + "〜" +
         TimeElement(last, JapaneseDay(b, a.year != b.year));
}

std::string PageWords::CellDate(int64_t day, bool withYear) const {
  const CivilDate d = CivilFromDays(day);
  return en_ ? EnglishDay(d, withYear, true) : JapaneseDay(d, withYear);
}

// ---- The time views ----

std::string PageWords::DatedNote(int64_t dated, int64_t undated) const {
  std::string note;
  if (en_) {
    note = "Counted from the " + Grouped(dated, false) +
           (dated == 1 ? " dated message" : " dated messages");
    // The clause is left out when each message has a date. The English is one sentence whose full
    // stop waits until after this clause; the Japanese is made of sentences that each bring their
    // own.
    if (undated > 0) {
      note += "; " + Grouped(undated, false) +
              (undated == 1 ? " message without a date is" : " messages without a date are") +
              " left out of these views";
    }
    return note + ".";
  }
  note = "日付のある発言 " + Grouped(dated, false) + " 件の集計です。";
  if (undated > 0) note += "日付のない発言 " + Grouped(undated, false) + " 件は入れていません。";
  return note;
}

// AppendSparkline puts this into a quoted attribute without escaping it, so the wording has to
// stay free of double quotes, ampersands and angle brackets.
std::string PageWords::PosterChartLabel(bool byMonth, int32_t most) const {
  if (en_) {
    return std::string(byMonth ? "Messages by month, most in a month: "
                               : "Messages by day, most in a day: ") +
           Grouped(most, false);
  }
  return std::string(byMonth ? "月別の発言数（最多の月 " : "日別の発言数（最多の日 ") +
         Grouped(most, false) + " 件）";
}

std::string PageWords::Messages(int64_t n) const {
  // The ending shared by the titles of the hour, weekday, day and month bars. Only 1 takes the
  // singular, so an empty bar reads "0 messages".
  if (en_) return Grouped(n, false) + (n == 1 ? " message" : " messages");
  return Grouped(n, false) + " 件";
}

std::string PageWords::HourBar(int hour, int64_t n) const {
  char text[32];
  if (en_) {
    // Hour 9 gives "09:00–09:59: ". The dash takes three bytes in UTF-8, so a two-digit hour makes
    // 15 bytes and the end mark, well within the buffer.
    std::snprintf(text, sizeof text, "%02d:00–%02d:59: ", hour, hour);
  } else {
    std::snprintf(text, sizeof text, "%d時台 ", hour);
  }
  return text + Messages(n);
}

// `weekday` must be 0 to 6, as nothing checks it here. The pointer is to a constant string, so the
// caller may keep it and must not free it.
const char* PageWords::WeekdayShort(int weekday) const {
  return en_ ? kWeekdayShortEn[weekday] : kWeekdayJa[weekday];
}

std::string PageWords::WeekdayBar(int weekday, int64_t n) const {
  if (en_) return std::string(kWeekdayNames[weekday]) + ": " + Messages(n);
  return std::string(kWeekdayJa[weekday]) + "曜日 " + Messages(n);
}

std::string PageWords::DayBar(int64_t day, int64_t n) const {
  const int w = WeekdayOf(day);
  if (en_) return std::string(kWeekdayShortEn[w]) + " " + LongDate(day) + ": " + Messages(n);
  return LongDate(day) + "（" + kWeekdayJa[w] + "） " + Messages(n);
}

std::string PageWords::MonthBar(int64_t monthKey, int64_t n) const {
  const int year = MonthKeyYear(monthKey), month = MonthKeyMonth(monthKey);
  if (en_) return std::string(kMonthNames[month - 1]) + " " + Number(year) + ": " + Messages(n);
  return Number(year) + "年" + Number(month) + "月 " + Messages(n);
}

std::string PageWords::DayTick(int64_t day) const { return CellDate(day, false); }

// Unlike DayTick, this names the year, as a timeline by months can pass through the same month
// more than once.
std::string PageWords::MonthTick(int64_t monthKey) const {
  const int year = MonthKeyYear(monthKey), month = MonthKeyMonth(monthKey);
  if (en_) return ShortMonth(month) + " " + Number(year);
  return Number(year) + "年" + Number(month) + "月";
}

std::string PageWords::YearTick(int year) const { return Number(year) + (en_ ? "" : "年"); }

// ---- The periods ----

std::string PageWords::PeriodsHeading(PeriodKind kind) const {
  switch (kind) {
    case kPeriodDay: return en_ ? "Ranking of each day" : "日ごとの順位";
    case kPeriodWeek: return en_ ? "Ranking of each week" : "週ごとの順位";
    case kPeriodMonth: return en_ ? "Ranking of each month" : "月ごとの順位";
  }
  // Reached by a kind that has no case above, which gets an empty heading; a new kind needs a case
  // here and in PeriodName.
  return std::string();
}

const char* PageWords::PeriodsNote() const {
  return en_ ? "Each period ranked on its own messages. The change is against the period before "
               "it with a message; NEW: a poster who did not write in that period."
             : "それぞれの期間の発言だけで数えた順位です。変動は、その前の発言のあった期間との比較"
               "で、"
               "NEW はその期間に書いていなかった投稿者です。";
}

// What `key` means depends on `kind`: the day number itself for a day, the day number of the
// Monday for a week, and a month key for a month.
std::string PageWords::PeriodName(PeriodKind kind, int64_t key) const {
  switch (kind) {
    case kPeriodDay: {
      const int w = WeekdayOf(key);
      if (en_) return std::string(kWeekdayNames[w]) + " " + LongDate(key);
      return LongDate(key) + "（" + kWeekdayJa[w] + "）";
    }
    case kPeriodWeek: {
      // The year beside the week number is the ISO one, which can differ from the year of the
      // Monday: a week that starts on 30 December is week 1 of the next year. The Japanese text
      // gives the Sunday a year of its own only when the week crosses into a new one.
      const IsoWeek week = IsoWeekOf(key);
      const int64_t sunday = key + 6;
      const CivilDate a = CivilFromDays(key), b = CivilFromDays(sunday);
      if (en_) {
        return "Week " + Number(week.week) + " of " + Number(week.year) + " (" + LongDate(key) +
               " – " + LongDate(sunday) + ")";
      }
      return Number(week.year) + "年 第" + Number(week.week) + "週（" + LongDate(key) + "〜" +
             JapaneseDay(b, a.year != b.year) + "）";
    }
    case kPeriodMonth: {
      const int year = MonthKeyYear(key), month = MonthKeyMonth(key);
      if (en_) return std::string(kMonthNames[month - 1]) + " " + Number(year);
      return Number(year) + "年" + Number(month) + "月";
    }
  }
  return std::string();
}
