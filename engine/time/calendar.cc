#include "engine/time/calendar.h"

#include "engine/base/digit_and_sum.h"

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The calendar counted in eras of 400 years (146097 days), each starting
// on 1 March so that the leap day is the last day of its year; then the
// day of the year follows from the month by one linear formula.
int64_t DaysFromCivil(int year, int month, int day) {
  const int64_t y = int64_t{year} - (month <= 2);
  const int64_t era = FloorDiv(y, 400);
  const int64_t yearOfEra = y - era * 400;
  const int64_t shifted = month > 2 ? month - 3 : month + 9;  // March is 0
  const int64_t dayOfYear = (153 * shifted + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;  // 719468: 0000-03-01 to 1970-01-01
}

CivilDate CivilFromDays(int64_t days) {
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shifted = (5 * dayOfYear + 2) / 153;
  CivilDate d;
  d.day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  d.month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  d.year = static_cast<int>(yearOfEra + era * 400 + (d.month <= 2));
  return d;
}

// 1970-01-01 was a Thursday.
int WeekdayOf(int64_t days) { return static_cast<int>(days + 3 - FloorDiv(days + 3, 7) * 7); }

IsoWeek IsoWeekOf(int64_t days) {
  const int64_t thursday = MondayOf(days) + 3;
  const int year = CivilFromDays(thursday).year;
  return {year, static_cast<int>((thursday - DaysFromCivil(year, 1, 1)) / 7 + 1)};
}

LocalTime MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
  return {DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second};
}

CivilTime CivilTimeOf(LocalTime t) {
  CivilTime c;
  c.date = CivilFromDays(t.Day());
  const int s = t.SecondOfDay();
  c.hour = s / 3600;
  c.minute = s / 60 % 60;
  c.second = s % 60;
  return c;
}

namespace {

// Writes `value` as `width` digits, the leading ones zero.
char* PutDigits(char* out, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

char* PutDate(char* out, const CivilDate& d) {
  out = PutDigits(out, d.year, 4);
  *out++ = '-';
  out = PutDigits(out, d.month, 2);
  *out++ = '-';
  return PutDigits(out, d.day, 2);
}

// `n` digits at `p` as a number, or -1 when one of them is no digit.
int TakeDigits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (!IsDigit(p[i])) return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

}  // namespace

void WriteIsoTime(LocalTime t, char* out) {
  const CivilTime c = CivilTimeOf(t);
  char* p = PutDate(out, c.date);
  *p++ = 'T';
  p = PutDigits(p, c.hour, 2);
  *p++ = ':';
  p = PutDigits(p, c.minute, 2);
  *p++ = ':';
  p = PutDigits(p, c.second, 2);
  *p = '\0';
}

void WriteIsoDate(int64_t days, char* out) { *PutDate(out, CivilFromDays(days)) = '\0'; }

void WriteIsoMonth(int year, int month, char* out) {
  char* p = PutDigits(out, year, 4);
  *p++ = '-';
  *PutDigits(p, month, 2) = '\0';
}

void WriteIsoWeek(IsoWeek week, char* out) {
  char* p = PutDigits(out, week.year, 4);
  *p++ = '-';
  *p++ = 'W';
  *PutDigits(p, week.week, 2) = '\0';
}

bool ParseBound(const char* name, const char* text, BoundEnd end, LocalTime* at,
                std::string* error) {
  const std::string said = std::string(name) + " takes ";
  const std::string shapes =
      "a date like 2026-12-01, 2026-12, 2026-12-01T08:00 or 2026-12-01T08:00:00";
  // The fields present, in order; each one that is missing is the first or
  // the last of its range, as the end asks.
  int fields[6] = {-1, -1, -1, -1, -1, -1};
  static const char kBefore[6] = {'\0', '-', '-', 'T', ':', ':'};
  static const int kWidth[6] = {4, 2, 2, 2, 2, 2};
  const char* p = text;
  int n = 0;
  bool broken = false;
  for (; n < 6 && *p != '\0'; ++n) {
    if ((n > 0 && *p++ != kBefore[n]) || (fields[n] = TakeDigits(p, kWidth[n])) < 0) {
      broken = true;
      break;
    }
    p += kWidth[n];
  }
  // A month alone, a date, or a date with its minutes and perhaps seconds.
  const bool shaped = !broken && *p == '\0' && (n == 2 || n == 3 || n == 5 || n == 6);
  if (!shaped) {
    *error = said + shapes + ", not '" + text + "'";
    return false;
  }
  const bool atEnd = end == BoundEnd::kEnd;
  const int year = fields[0], month = fields[1];
  const int day = n >= 3 ? fields[2] : (atEnd ? DaysInMonth(year, month) : 1);
  const int hour = n >= 5 ? fields[3] : (atEnd ? 23 : 0);
  const int minute = n >= 5 ? fields[4] : (atEnd ? 59 : 0);
  const int second = n == 6 ? fields[5] : (atEnd ? 59 : 0);
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    *error = said + "a date and time that exist, not '" + text + "'";
    return false;
  }
  *at = MakeLocalTime(year, month, day, hour, minute, second);
  return true;
}
