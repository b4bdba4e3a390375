#include "engine/time/header_date.h"

#include "engine/base/digit_and_sum.h"

namespace {

// The shortest date taken: YY/MM/DD HH:MM.
constexpr size_t kShortestDate = 14;

// The two digits at `p` as a number, or -1 when they are not both digits
// before `end`.
int TwoDigits(const char* text, size_t p, size_t end) {
  if (p + 2 > end || !IsDigit(text[p]) || !IsDigit(text[p + 1])) return -1;
  return (text[p] - '0') * 10 + (text[p + 1] - '0');
}

bool IsDateSeparator(char c) { return c == '/' || c == '-' || c == '.'; }

// The date and time that starts with the year at `p`, where no digit is
// right before it, and lies before `end`.
bool DateAt(const char* text, size_t p, size_t end, bool goesOn, LocalTime* when) {
  // The year: a run of two or four digits.
  size_t digits = 0;
  int year = 0;
  while (p + digits < end && digits < 5 && IsDigit(text[p + digits])) {
    year = year * 10 + (text[p + digits] - '0');
    ++digits;
  }
  if (digits == 2) {
    year += year >= 70 ? 1900 : 2000;
  } else if (digits != 4) {
    return false;
  }
  p += digits;
  if (p >= end || !IsDateSeparator(text[p])) return false;
  const char separator = text[p];
  const int month = TwoDigits(text, p + 1, end);
  if (month < 0 || p + 3 >= end || text[p + 3] != separator) return false;
  const int day = TwoDigits(text, p + 4, end);
  p += 6;
  if (day < 0 || p >= end || (text[p] != ' ' && text[p] != 'T')) return false;
  const int hour = TwoDigits(text, p + 1, end);
  if (hour < 0 || p + 3 >= end || text[p + 3] != ':') return false;
  const int minute = TwoDigits(text, p + 4, end);
  if (minute < 0) return false;
  p += 6;
  int second = 0;
  if (p < end && text[p] == ':') {
    second = TwoDigits(text, p + 1, end);
    if (second < 0) return false;
    p += 3;
  }
  if (p < end ? IsDigit(text[p]) : goesOn) return false;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59)
    return false;
  *when = MakeLocalTime(year, month, day, hour, minute, second);
  return true;
}

}  // namespace

bool FindDate(const char* text, size_t from, size_t end, bool goesOn, LocalTime* when) {
  for (size_t p = from; p + kShortestDate <= end; ++p) {
    // A year starts a run of digits.
    if (!IsDigit(text[p]) || (p > from && IsDigit(text[p - 1]))) continue;
    if (DateAt(text, p, end, goesOn, when)) return true;
  }
  return false;
}

bool ReadNumberedHeaderDate(const char* chunk, size_t length, LocalTime* when) {
  return FindDate(chunk, kNumberedDateFrom, length, length >= kLongestChunk, when);
}

bool ReadHpHeaderDate(const char* chunk, size_t length, LocalTime* when) {
  // The closing bracket bounds the room.
  return FindDate(chunk, kHpDateFrom, length < kHpDateEnd ? length : kHpDateEnd, false, when);
}
