// The time room: the dates and times in headers, the calendar they are
// counted on, and what the time views count. It includes only engine/base,
// so the reading, the table and the exports can all use it.
//
// This file: the proleptic Gregorian calendar as day numbers, weekdays,
// ISO weeks, the ISO writing of times and the parsing of the period
// bounds a user gives. Times are local times as a log writes them: no
// zone is assumed, so a time is only a count of seconds on its own clock.
#ifndef DOVI_ENGINE_TIME_CALENDAR_H
#define DOVI_ENGINE_TIME_CALENDAR_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int64_t kSecondsPerDay = 86400;

// Floor division: the day of a time before 1970 is still the day it lies in.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

struct CivilDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

bool IsLeapYear(int year);
// 28 to 31; 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);

// Days from 1970-01-01 (day 0) to the date; the date must exist.
int64_t DaysFromCivil(int year, int month, int day);
CivilDate CivilFromDays(int64_t days);

// 0 for Monday to 6 for Sunday.
int WeekdayOf(int64_t days);

// The ISO week of a day: weeks run Monday to Sunday, and a week belongs to
// the year that has its Thursday, so 2021-01-03 lies in 2020's week 53.
struct IsoWeek {
  int year;
  int week;  // 1 to 53
};
IsoWeek IsoWeekOf(int64_t days);
// The Monday of the week that has `days`: a key that orders weeks.
inline int64_t MondayOf(int64_t days) { return days - WeekdayOf(days); }

// A time as a header writes it: seconds from 1970-01-01T00:00:00 on the
// log's own clock. One integer, so that comparing two times and finding
// a time's day, hour or month is arithmetic.
struct LocalTime {
  int64_t seconds;

  int64_t Day() const { return FloorDiv(seconds, kSecondsPerDay); }
  int SecondOfDay() const { return static_cast<int>(seconds - Day() * kSecondsPerDay); }
  int Hour() const { return SecondOfDay() / 3600; }
  friend bool operator==(LocalTime a, LocalTime b) { return a.seconds == b.seconds; }
  friend bool operator!=(LocalTime a, LocalTime b) { return a.seconds != b.seconds; }
  friend bool operator<(LocalTime a, LocalTime b) { return a.seconds < b.seconds; }
  friend bool operator<=(LocalTime a, LocalTime b) { return a.seconds <= b.seconds; }
};

// The time of a date that exists and a time of day within 00:00:00 to
// 23:59:59.
LocalTime MakeLocalTime(int year, int month, int day, int hour, int minute, int second);

struct CivilTime {
  CivilDate date;
  int hour, minute, second;
};
CivilTime CivilTimeOf(LocalTime t);

// The writings of times, dates and periods, each with its NUL. Years are
// written with four digits; every year a header or a bound can give lies
// in 0 to 9999.
constexpr size_t kIsoTimeSize = 20;  // "YYYY-MM-DDTHH:MM:SS"
constexpr size_t kIsoDateSize = 11;  // "YYYY-MM-DD"
constexpr size_t kIsoMonthSize = 8;  // "YYYY-MM"
constexpr size_t kIsoWeekSize = 9;   // "YYYY-Www"
void WriteIsoTime(LocalTime t, char* out);
void WriteIsoDate(int64_t days, char* out);
void WriteIsoMonth(int year, int month, char* out);
void WriteIsoWeek(IsoWeek week, char* out);

// A month as one integer that orders months: year * 12 + month - 1.
inline int64_t MonthKey(int year, int month) { return int64_t{year} * 12 + month - 1; }
inline int MonthKeyYear(int64_t key) { return static_cast<int>(FloorDiv(key, 12)); }
inline int MonthKeyMonth(int64_t key) { return static_cast<int>(key - FloorDiv(key, 12) * 12) + 1; }

// Which end of a period a bound gives. A bound names a day, a month, a
// minute or a second, and stands for the first moment of it as the start
// and for the last as the end, so that an end is inclusive: the end
// 2026-12-31 takes in 23:59:59 of that day, 2026-12 the whole of December
// and 2026-12-31T08:00 the whole of that minute.
enum class BoundEnd { kStart, kEnd };

// Parses a bound written YYYY-MM-DD, YYYY-MM, YYYY-MM-DDTHH:MM or
// YYYY-MM-DDTHH:MM:SS, the last as the exports write times, so that a time
// copied from them can be given back. Nothing else is taken: no blank for
// the T, no fields of other widths, nothing after. On failure says why in
// `error`, naming the bound `name` ("--since"), and returns false.
bool ParseBound(const char* name, const char* text, BoundEnd end, LocalTime* at,
                std::string* error);

#endif  // DOVI_ENGINE_TIME_CALENDAR_H
