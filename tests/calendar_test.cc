// The calendar: day numbers both ways, weekdays and ISO weeks against a
// walk over the days that counts them its own way; the writing of times;
// and the period bounds a user gives.
#include "engine/time/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The conversion to std::string needs the NUL that WriteIsoTime must put at the end of the text.
std::string IsoTime(LocalTime t) {
  char text[kIsoTimeSize];
  WriteIsoTime(t, text);
  return text;
}

// Walks every day from 0001-01-01, a Monday, to 9999-12-31 with its own
// month lengths and leap rule, and checks each day's number, date,
// weekday and ISO week. The ISO week is counted from the day of the year
// and the weekday, as a calendar printer would, not from the Thursday.
TEST(Calendar, EveryDayAgainstAWalk) {
  // Written out here instead of calling IsLeapYear, so that a mistake there cannot hide in the
  // walk: 1900 is divisible by 100 but not by 400 and is no leap year, while 2000 is one.
  auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A year has 53 weeks when it starts on a Thursday, or is leap and
  // starts on a Wednesday (weekdays 1 for Monday to 7).
  auto weeksIn = [&](int y, int jan1) { return jan1 == 4 || (leap(y) && jan1 == 3) ? 53 : 52; };
  int64_t number = -719162;  // 0001-01-01, 719162 days before 1970-01-01
  int weekday = 1;
  // The 0 is never used: 0001-01-01 is a Monday, so its week comes out as (1 - 1 + 10) / 7 = 1,
  // and no day of year 1 falls back to the year before.
  int jan1 = 1, jan1Before = 0;
  int failures = 0;
  // The limit is tested only between years, so a year that goes wrong is still walked to its end
  // and may report more than ten days.
  for (int y = 1; y <= 9999 && failures < 10; ++y) {
    int dayOfYear = 0;
    for (int m = 1; m <= 12; ++m) {
      const int length = m == 2 && leap(y) ? 29 : kLengths[m - 1];
      EXPECT_EQ(length, DaysInMonth(y, m));
      // The day number and the weekday advance together in the loop's step and are not reset at a
      // month's or year's end; 7 % 7 + 1 leads from Sunday back to Monday.
      for (int d = 1; d <= length; ++d, ++number, weekday = weekday % 7 + 1) {
        // On January 1 the old weekday has to move to jan1Before before jan1 is overwritten, as
        // the first days of a year may need the week count of the year before.
        if (++dayOfYear == 1) {
          jan1Before = jan1;
          jan1 = weekday;
        }
        int isoYear = y;
        // Gives 0 for days before the year's week 1. For 2021-01-03, a Sunday, it is (3 - 7 + 10)
        // / 7 = 0, so the day belongs to the last week of 2020, a leap year that started on a
        // Wednesday: week 53.
        int week = (dayOfYear - weekday + 10) / 7;
        if (week < 1) {
          isoYear = y - 1;
          week = weeksIn(y - 1, jan1Before);
        } else if (week > weeksIn(y, jan1)) {
          // The last days of December can belong to the next year. For 2024-12-30, a Monday, the
          // formula gives (365 - 1 + 10) / 7 = 53, but 2024 has 52 weeks, so the day is in week 1
          // of 2025.
          isoYear = y + 1;
          week = 1;
        }
        const CivilDate back = CivilFromDays(number);
        const IsoWeek iso = IsoWeekOf(number);
        // WeekdayOf counts from 0 for Monday and the walk from 1, hence the minus 1.
        if (DaysFromCivil(y, m, d) != number || back.year != y || back.month != m ||
            back.day != d || WeekdayOf(number) != weekday - 1 || iso.year != isoYear ||
            iso.week != week) {
          ADD_FAILURE() << y << "-" << m << "-" << d << ": number " << DaysFromCivil(y, m, d)
                        << " (walk " << number << "), back " << back.year << "-" << back.month
                        << "-" << back.day << ", weekday " << WeekdayOf(number) << " (walk "
                        << weekday - 1 << "), week " << iso.year << "-" << iso.week << " (walk "
                        << isoYear << "-" << week << ")";
          ++failures;
        }
      }
    }
  }
  // Pins day 0 by itself, apart from the starting number that the walk assumes.
  EXPECT_EQ(0, DaysFromCivil(1970, 1, 1));
}

// Checks the rule in three ways that have to agree: the predicate, the length of February, and the
// distance between two January firsts.
TEST(Calendar, LeapYears) {
  struct Case {
    int year;
    bool leap;
  };
  const Case cases[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false},
                        {2100, false}, {1600, true}, {1996, true}, {1997, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.leap, IsLeapYear(c.year)) << c.year;
    EXPECT_EQ(c.leap ? 29 : 28, DaysInMonth(c.year, 2)) << c.year;
    EXPECT_EQ(c.leap ? 366 : 365, DaysFromCivil(c.year + 1, 1, 1) - DaysFromCivil(c.year, 1, 1))
        << c.year;
  }
  // Months just outside 1 to 12, on both sides, have 0 days.
  EXPECT_EQ(0, DaysInMonth(2024, 13));
  EXPECT_EQ(0, DaysInMonth(2024, 0));
}

// Mostly days whose ISO year may differ from the calendar year, since a week belongs to the year
// that holds its Thursday. 2027-01-01 is a Friday; the Thursday before it is 2026-12-31, so the
// week is 2026-W53. The case of March 1996 checks that a week of one digit is written with a
// leading zero.
TEST(Calendar, IsoWeeksAtYearEnds) {
  struct Case {
    int year, month, day;
    const char* week;
  };
  const Case cases[] = {
      {2020, 12, 31, "2020-W53"}, {2021, 1, 3, "2020-W53"},   {2021, 1, 4, "2021-W01"},
      {2024, 12, 29, "2024-W52"}, {2024, 12, 30, "2025-W01"}, {2026, 1, 1, "2026-W01"},
      {2027, 1, 1, "2026-W53"},   {1996, 3, 1, "1996-W09"},   {2008, 12, 29, "2009-W01"},
  };
  for (const Case& c : cases) {
    char text[kIsoWeekSize];
    WriteIsoWeek(IsoWeekOf(DaysFromCivil(c.year, c.month, c.day)), text);
    EXPECT_STREQ(c.week, text) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(Calendar, TimesWrittenAndSplit) {
  struct Case {
    int fields[6];
    const char* written;
  };
  // 1969-12-31 has the day number -1, so splitting its time must round down, not toward zero, to
  // give 23:59:59 of that day. Year 0 lies before the first day of the walk above and is written
  // with four digits.
  const Case cases[] = {
      {{1996, 3, 1, 8, 0, 0}, "1996-03-01T08:00:00"},
      {{1970, 1, 1, 0, 0, 0}, "1970-01-01T00:00:00"},
      {{1969, 12, 31, 23, 59, 59}, "1969-12-31T23:59:59"},
      {{2069, 12, 31, 23, 59, 59}, "2069-12-31T23:59:59"},
      {{2000, 2, 29, 12, 34, 56}, "2000-02-29T12:34:56"},
      {{0, 1, 1, 0, 0, 0}, "0000-01-01T00:00:00"},
      {{9999, 12, 31, 23, 59, 59}, "9999-12-31T23:59:59"},
  };
  for (const Case& c : cases) {
    const int* f = c.fields;
    const LocalTime t = MakeLocalTime(f[0], f[1], f[2], f[3], f[4], f[5]);
    EXPECT_EQ(c.written, IsoTime(t));
    const CivilTime back = CivilTimeOf(t);
    EXPECT_EQ(f[0], back.date.year);
    EXPECT_EQ(f[3], back.hour);
    // The hour taken straight from the time must agree with the one from the full split.
    EXPECT_EQ(f[3], t.Hour());
    EXPECT_EQ(f[5], back.second);
    char date[kIsoDateSize];
    WriteIsoDate(t.Day(), date);
    // The first ten characters of the written time are its date and the first seven its month, so
    // one expected text serves all three writers.
    EXPECT_EQ(std::string(c.written, 10), date);
    char month[kIsoMonthSize];
    WriteIsoMonth(f[0], f[1], month);
    EXPECT_EQ(std::string(c.written, 7), month);
    // Year and month must both come back from the key; the cases include December and year 0,
    // where a month carried into the wrong year would show.
    const int64_t key = MonthKey(f[0], f[1]);
    EXPECT_EQ(f[0], MonthKeyYear(key));
    EXPECT_EQ(f[1], MonthKeyMonth(key));
  }
}

TEST(Calendar, PeriodBounds) {
  // A bound is either a time, a text of the wrong form, or a text of the right form that names no
  // real time. 2026-1-01 fails on its form, 2026-13-01 on its month, and each kind has its own
  // message.
  enum Outcome { kTime, kShape, kNoSuchTime };
  struct Case {
    const char* text;
    // The end decides how missing parts are filled: the start takes the earliest second and the
    // end the latest. So 2026-12-01T08:00 becomes 08:00:00 or 08:00:59, and 2024-02 as an end
    // reaches 2024-02-29T23:59:59.
    BoundEnd end;
    Outcome outcome;
    const char* time;  // where kTime
  };
  const BoundEnd S = BoundEnd::kStart, E = BoundEnd::kEnd;
  const Case cases[] = {
      {"2026-12-01", S, kTime, "2026-12-01T00:00:00"},
      {"2026-12-01", E, kTime, "2026-12-01T23:59:59"},
      {"2026-12", S, kTime, "2026-12-01T00:00:00"},
      {"2026-12", E, kTime, "2026-12-31T23:59:59"},
      {"2024-02", E, kTime, "2024-02-29T23:59:59"},
      {"2023-02", E, kTime, "2023-02-28T23:59:59"},
      {"1900-02", E, kTime, "1900-02-28T23:59:59"},
      {"2026-04", E, kTime, "2026-04-30T23:59:59"},
      {"2026-12-01T08:00", S, kTime, "2026-12-01T08:00:00"},
      {"2026-12-01T08:00", E, kTime, "2026-12-01T08:00:59"},
      {"2026-12-01T08:00:30", S, kTime, "2026-12-01T08:00:30"},
      {"2026-12-01T08:00:30", E, kTime, "2026-12-01T08:00:30"},
      {"1996-03-01T23:59:59", E, kTime, "1996-03-01T23:59:59"},
      {"", S, kShape, nullptr},
      {"x", S, kShape, nullptr},
      {"2026", E, kShape, nullptr},
      {"2026-", E, kShape, nullptr},
      {"2026-1", S, kShape, nullptr},
      {"2026-1-01", S, kShape, nullptr},
      {"2026-12-1", S, kShape, nullptr},
      {"20261-12-01", S, kShape, nullptr},
      {"+2026-12-01", S, kShape, nullptr},
      {" 2026-12-01", S, kShape, nullptr},
      {"2026-12-01 ", S, kShape, nullptr},
      {"2026/12/01", S, kShape, nullptr},
      {"2026-12-01X", S, kShape, nullptr},
      {"2026-12-01T", S, kShape, nullptr},
      {"2026-12-01T08", S, kShape, nullptr},
      {"2026-12-01 08:00", S, kShape, nullptr},
      {"2026-12-01t08:00", S, kShape, nullptr},
      {"2026-12-01T8:00", S, kShape, nullptr},
      {"2026-12-01T08:00:", E, kShape, nullptr},
      {"2026-12-01T08:00:3", E, kShape, nullptr},
      {"2026-12-01T08:00:30Z", E, kShape, nullptr},
      {"2026-12T08:00", S, kShape, nullptr},
      {"2026-13-01", S, kNoSuchTime, nullptr},
      {"2026-13", E, kNoSuchTime, nullptr},
      {"2026-00", S, kNoSuchTime, nullptr},
      {"2026-12-00", S, kNoSuchTime, nullptr},
      {"2026-02-29", E, kNoSuchTime, nullptr},
      {"2026-04-31", S, kNoSuchTime, nullptr},
      {"2026-12-01T24:00", S, kNoSuchTime, nullptr},
      {"2026-12-01T23:60", E, kNoSuchTime, nullptr},
      {"2026-12-01T23:59:60", E, kNoSuchTime, nullptr},
  };
  for (const Case& c : cases) {
    // The option's name opens the error message, so the expected text is built from the same name.
    const char* name = c.end == S ? "--since" : "--until";
    LocalTime t{-1};
    std::string error;
    const bool parsed = ParseBound(name, c.text, c.end, &t, &error);
    const std::string said = std::string(name) + " takes ";
    switch (c.outcome) {
      case kTime:
        EXPECT_TRUE(parsed) << c.text << ": " << error;
        EXPECT_EQ(c.time, IsoTime(t)) << c.text;
        break;
      case kShape:
        EXPECT_FALSE(parsed) << c.text;
        EXPECT_EQ(said +
                      "a date like 2026-12-01, 2026-12, 2026-12-01T08:00 or "
                      "2026-12-01T08:00:00, not '" +
                      c.text + "'",
                  error);
        break;
      case kNoSuchTime:
        EXPECT_FALSE(parsed) << c.text;
        EXPECT_EQ(said + "a date and time that exist, not '" + c.text + "'", error);
        break;
    }
  }
  // The time written for a bound is taken back as that very time, at
  // either end.
  for (const Case& c : cases) {
    // Refused cases have a null time, which must not reach ParseBound.
    if (c.outcome != kTime) continue;
    // These texts are complete to the second, which leaves nothing for the end to fill in, so both
    // ends have to give the same time.
    for (BoundEnd end : {S, E}) {
      LocalTime t{-1};
      std::string error;
      EXPECT_TRUE(ParseBound("--since", c.time, end, &t, &error)) << c.time << ": " << error;
      EXPECT_EQ(c.time, IsoTime(t));
    }
  }
}

}  // namespace
