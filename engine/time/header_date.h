// The date and time a header carries, in bytes the ranking never looks
// at: the numbered header has them after its handle field, the HP header
// between its brackets. Part of the time room, which includes only
// engine/base.
//
// What is taken as a date and time, in a range of bytes:
// - YY/MM/DD HH:MM or YYYY/MM/DD HH:MM, with :SS after the minutes or not.
//   The date's two separators are both '/', both '-' or both '.': a date
//   written 96/03-01 is none. Between the date and the time one blank or
//   one 'T'. Every field has its full width: 96/3/1 8:00 is none.
// - A two-digit year 70 to 99 is 1970 to 1999, 00 to 69 is 2000 to 2069.
// - All of the date's bytes lie in the range: a date that runs past its
//   end, even by the seconds alone, is not taken. Where the range ends a
//   chunk cut from a longer line, a date that reaches its end is not taken
//   either, as its minutes or seconds may go on in the next chunk.
// - A date is not cut out of a longer run of digits: no digit right before
//   its year (so 196/03/01 08:00 and 1996/03/01 in 11996/03/01 are none)
//   nor right after its minutes or seconds (96/03/01 08:001 is none). A
//   colon after the minutes starts the seconds, which then need their two
//   digits. The ends of the range bound a date as a non-digit does: the
//   bytes beyond belong to other fields or to the next chunk.
// - A date that does not exist (month 13, 30 February, 29 February of a
//   year that is not leap, hour 24, minute or second 60) is passed over,
//   and the search goes on: the first date that exists wins.
// Nothing is decoded: the digits and separators are ASCII, which no byte
// of a Shift-JIS character other than its first can be.
#ifndef DOVI_ENGINE_TIME_HEADER_DATE_H
#define DOVI_ENGINE_TIME_HEADER_DATE_H

#include <cstddef>

#include "engine/time/calendar.h"

// Where the headers' dates may lie. The numbered header's handle field
// ends at byte 37, so its date lies from byte 38 to the end of the header
// chunk; the HP header's brackets are at bytes 5 and 20, so its date lies
// in bytes 6 to 19. The layouts themselves are stated in
// engine/reading/header_layout.h; a test checks that these agree.
constexpr size_t kNumberedDateFrom = 38;
constexpr size_t kHpDateFrom = 6;
constexpr size_t kHpDateEnd = 20;  // the first byte past the date's room

// The longest chunk, 80 bytes; a chunk this long may have been cut from a
// longer line.
constexpr size_t kLongestChunk = 80;

// What a reader of headers keeps of the last date it read in one layout:
// where it began, its date's bytes and its days. The headers of a log
// come mostly in time order, many a day, with their dates at one place,
// so the next header's date is most often read from its time alone. A
// memo makes the reading faster, never different.
struct DateMemo {
  size_t at = 0;
  size_t dateBytes = 0;  // 8 for "YY/MM/DD", 10 for "YYYY/MM/DD"; 0 for none
  char date[10] = {};
  int64_t days = 0;
};

// The first date and time that lies wholly within bytes `from` to `end`
// (not included) of `text`. Reads no byte outside them. Where `goesOn`,
// the text goes on at `end` in bytes not given, so a date that reaches
// `end` is not taken. False when there is none. `memo`, when given, is
// the reader's, kept for its next header of the same layout.
bool FindDate(const char* text, size_t from, size_t end, bool goesOn, LocalTime* when,
              DateMemo* memo = nullptr);

// The date of a numbered header, in the header chunk of counted length
// `length` from byte 38 on. Only the chunk is searched: the rest of a
// header line longer than a chunk is the next chunk, one of the two the
// header takes with it, and a date that runs into it is not taken; nor is
// one that reaches the end of a chunk of 80 bytes, which may go on. The
// chunk may end in its LF, in the CR of a CR LF, or in neither; no byte
// from `length` on is read, so the chunk may lie in the stream's window.
bool ReadNumberedHeaderDate(const char* chunk, size_t length, LocalTime* when,
                            DateMemo* memo = nullptr);

// The date of an HP header, in bytes 6 to 19 of its chunk of counted
// length `length` (at least the layout's 38).
bool ReadHpHeaderDate(const char* chunk, size_t length, LocalTime* when, DateMemo* memo = nullptr);

#endif  // DOVI_ENGINE_TIME_HEADER_DATE_H
