#include "engine/time/header_date.h"

#include <cstring>

#include "engine/base/digit_and_sum.h"

namespace {

// The shortest date taken: YY/MM/DD HH:MM.
constexpr size_t kShortestDate = 14;

bool IsDateSeparator(char c) { return c == '/' || c == '-' || c == '.'; }

// The value of a digit, or a value above 9 for any other byte.
inline unsigned DigitValue(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// The days in a month that exists: 1 to 12.
inline int DaysIn(int year, int month) {
  static const int8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 ? (IsLeapYear(year) ? 29 : 28) : kDays[month - 1];
}

// The time of a date of `days` whose blank or T before the hour is at
// `t`: HH:MM, and :SS or not, with no digit after them, all before `end`.
bool TimeAt(const char* text, size_t t, size_t end, bool goesOn, int64_t days, LocalTime* when) {
  if (t + 6 > end || (text[t] != ' ' && text[t] != 'T') || text[t + 3] != ':') return false;
  const unsigned h1 = DigitValue(text[t + 1]), h2 = DigitValue(text[t + 2]),
                 i1 = DigitValue(text[t + 4]), i2 = DigitValue(text[t + 5]);
  if (h1 > 9 || h2 > 9 || i1 > 9 || i2 > 9) return false;
  size_t after = t + 6;
  unsigned second = 0;
  if (after < end && text[after] == ':') {
    if (after + 3 > end) return false;
    const unsigned s1 = DigitValue(text[after + 1]), s2 = DigitValue(text[after + 2]);
    if (s1 > 9 || s2 > 9) return false;
    second = s1 * 10 + s2;
    after += 3;
  }
  if (after < end ? DigitValue(text[after]) <= 9 : goesOn) return false;
  const unsigned hour = h1 * 10 + h2, minute = i1 * 10 + i2;
  if (hour > 23 || minute > 59 || second > 59) return false;
  when->seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return true;
}

// The date and time that starts with the year at `p`, a digit with no
// digit right before it, and lies before `end`; where one is, `memo`,
// when given, keeps it.
bool DateAt(const char* text, size_t p, size_t end, bool goesOn, LocalTime* when, DateMemo* memo) {
  // The year: a run of two or four digits; then "/MM/DD" and the time.
  if (p + kShortestDate > end || DigitValue(text[p + 1]) > 9) return false;
  size_t digits = 2;
  int year = static_cast<int>(DigitValue(text[p]) * 10 + DigitValue(text[p + 1]));
  if (DigitValue(text[p + 2]) <= 9) {
    if (p + kShortestDate + 2 > end || DigitValue(text[p + 3]) > 9 || DigitValue(text[p + 4]) <= 9)
      return false;
    digits = 4;
    year = year * 100 + static_cast<int>(DigitValue(text[p + 2]) * 10 + DigitValue(text[p + 3]));
  } else {
    year += year >= 70 ? 1900 : 2000;
  }
  const char* s = text + p + digits;
  const char separator = s[0];
  if (!IsDateSeparator(separator) || s[3] != separator) return false;
  const unsigned m1 = DigitValue(s[1]), m2 = DigitValue(s[2]), d1 = DigitValue(s[4]),
                 d2 = DigitValue(s[5]);
  if (m1 > 9 || m2 > 9 || d1 > 9 || d2 > 9) return false;
  const int month = static_cast<int>(m1 * 10 + m2), day = static_cast<int>(d1 * 10 + d2);
  if (month < 1 || month > 12 || day < 1 || day > DaysIn(year, month)) return false;
  const size_t dateBytes = digits + 6;
  const int64_t days = memo != nullptr && memo->dateBytes == dateBytes &&
                               std::memcmp(memo->date, text + p, dateBytes) == 0
                           ? memo->days
                           : DaysFromCivil(year, month, day);
  if (!TimeAt(text, p + dateBytes, end, goesOn, days, when)) return false;
  if (memo != nullptr) {
    memo->at = p;
    memo->dateBytes = dateBytes;
    std::memcpy(memo->date, text + p, dateBytes);
    memo->days = days;
  }
  return true;
}

}  // namespace

bool FindDate(const char* text, size_t from, size_t end, bool goesOn, LocalTime* when,
              DateMemo* memo) {
  // Where the last date began, with only blanks before it in the range, no
  // date can begin before it; where its day is there again, only the time
  // is read.
  if (memo != nullptr && memo->dateBytes != 0 && memo->at >= from) {
    const size_t p = memo->at;
    size_t q = from;
    while (q < p && text[q] == ' ') ++q;
    if (q == p && p + memo->dateBytes <= end &&
        std::memcmp(text + p, memo->date, memo->dateBytes) == 0 &&
        TimeAt(text, p + memo->dateBytes, end, goesOn, memo->days, when))
      return true;
  }
  for (size_t p = from; p + kShortestDate <= end; ++p) {
    // A year starts a run of digits.
    if (DigitValue(text[p]) > 9 || (p > from && DigitValue(text[p - 1]) <= 9)) continue;
    if (DateAt(text, p, end, goesOn, when, memo)) return true;
  }
  return false;
}

bool ReadNumberedHeaderDate(const char* chunk, size_t length, LocalTime* when, DateMemo* memo) {
  return FindDate(chunk, kNumberedDateFrom, length, length >= kLongestChunk, when, memo);
}

bool ReadHpHeaderDate(const char* chunk, size_t length, LocalTime* when, DateMemo* memo) {
  // The closing bracket bounds the room.
  return FindDate(chunk, kHpDateFrom, length < kHpDateEnd ? length : kHpDateEnd, false, when, memo);
}
