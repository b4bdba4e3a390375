// The date and time read from a header: which bytes of each layout are
// searched, which writings are taken, and that nothing past the header
// chunk is read.
#include "engine/time/header_date.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/reading/chunk_size.h"
#include "engine/reading/header_layout.h"
#include "tests/engine_fixture.h"

namespace {

// The date's room follows the layouts' fields.
static_assert(kNumberedDateFrom == NumberedLayout::kHandle + NumberedLayout::kHandleLength,
              "the numbered date follows the handle field");
static_assert(kHpDateFrom == HpLayout::kOpen + 3 && kHpDateEnd == HpLayout::kClose,
              "the HP date lies between the brackets");
static_assert(kLongestChunk + 1 == kLineBufferSize, "a chunk and its NUL fill the line buffer");

std::string Written(bool dated, LocalTime t) {
  if (!dated) return "";
  char text[kIsoTimeSize];
  WriteIsoTime(t, text);
  return text;
}

// A numbered header line, without its line end: the handle field padded
// to 16 bytes, then `tail` from byte 38.
std::string NumberedLine(const std::string& handle, const std::string& tail) {
  std::string field = handle;
  field.resize(NumberedLayout::kHandleLength, ' ');
  return "00121/00000 HSG31415  " + field + tail;
}

// An HP header line with `room` as its 14 bytes between the brackets and
// `text` from byte 37.
std::string HpLine(const std::string& room, const std::string& text) {
  EXPECT_EQ(14u, room.size()) << room;
  return "001  [" + room + "]  HSG31415(  5) " + text;
}

// The line ends a header chunk may have: the LF as the chunk buffer holds
// it, the CR that the stream's window still has before its LF, or none at
// the end of a log.
enum class LineEnd { kLf, kCrInWindow, kNone };

// What the reader hands over for `line` and the log after it: the bytes
// from the line's start, as they lie in the stream's window, and the
// header chunk's counted length. The chunk is at most 80 bytes, so a
// longer line goes on past it in the same bytes.
struct Chunk {
  std::string bytes;
  size_t length;
};

Chunk HeaderChunk(const std::string& line, LineEnd end, const std::string& after) {
  const std::string ending = end == LineEnd::kLf ? "\n" : end == LineEnd::kCrInWindow ? "\r" : "";
  Chunk c;
  c.bytes = line + ending;
  c.length = c.bytes.size() < 80 ? c.bytes.size() : 80;
  if (end == LineEnd::kCrInWindow) c.bytes += "\n";
  c.bytes += after;
  // The recognition reads 96 bytes from the chunk's start.
  c.bytes.resize(c.bytes.size() + kChunkBufferSize, '\0');
  return c;
}

// The date read from the header `line` of `layout`, with `after` behind
// it, for each line end, against `expected` ("" for none).
void ExpectDate(HeaderLayout layout, const std::string& line, const std::string& after,
                const std::string& expected) {
  const bool numbered = layout == kNumberedLayout;
  for (LineEnd end : {LineEnd::kLf, LineEnd::kCrInWindow, LineEnd::kNone}) {
    const Chunk chunk = HeaderChunk(line, end, after);
    const char* bytes = chunk.bytes.data();
    ASSERT_TRUE(numbered ? HasNumberedFixedBytes(bytes, chunk.length)
                         : HasHpFixedBytes(bytes, chunk.length))
        << line;
    LocalTime t{-1};
    const bool dated = numbered ? ReadNumberedHeaderDate(bytes, chunk.length, &t)
                                : ReadHpHeaderDate(bytes, chunk.length, &t);
    EXPECT_EQ(expected, Written(dated, t)) << "line '" << line << "' end " << static_cast<int>(end);
  }
}

// The two lines a numbered header takes with it, and the next message:
// dates everywhere, none of which may be taken for the header's.
const std::string kFollowing = "  title  96/12/24 12:00\n\n96/12/25 13:00 body\n" +
                               NumberedLine("next", " 97/01/01 00:00") + "\n";

TEST(HeaderDate, NumberedHeaders) {
  struct Case {
    std::string handle;    // the handle field, bytes 22 to 37
    std::string tail;      // from byte 38 to the line's end
    std::string expected;  // "" for no date
  };
  const Case cases[] = {
      // As the forum writes it, and every other accepted writing.
      {"tanu_k", " 96/03/01 08:00", "1996-03-01T08:00:00"},
      {"tanu_k", "96/03/01 08:00", "1996-03-01T08:00:00"},
      {Sjis("たぬき"), "  96/03/01 08:00", "1996-03-01T08:00:00"},
      {"tanu_k", " 96-03-01 08:00", "1996-03-01T08:00:00"},
      {"tanu_k", " 96.03.01 08:00", "1996-03-01T08:00:00"},
      {"tanu_k", " 96/03/01T08:00", "1996-03-01T08:00:00"},
      {"tanu_k", " 96/03/01 08:00:59", "1996-03-01T08:00:59"},
      {"tanu_k", " 1996/03/01 08:00", "1996-03-01T08:00:00"},
      {"tanu_k", " 2026-12-31T23:59:58", "2026-12-31T23:59:58"},
      {"tanu_k", " 0999.01.02 03:04", "0999-01-02T03:04:00"},
      {"tanu_k", " at 96/03/01 08:00 (edited)", "1996-03-01T08:00:00"},
      {"tanu_k", " x96/03/01 08:00y", "1996-03-01T08:00:00"},
      // The ends of the two-digit years' window.
      {"tanu_k", " 69/12/31 23:59", "2069-12-31T23:59:00"},
      {"tanu_k", " 70/01/01 00:00", "1970-01-01T00:00:00"},
      {"tanu_k", " 99/12/31 23:59", "1999-12-31T23:59:00"},
      {"tanu_k", " 00/01/01 00:00", "2000-01-01T00:00:00"},
      // Leap days.
      {"tanu_k", " 96/02/29 12:00", "1996-02-29T12:00:00"},
      {"tanu_k", " 00/02/29 12:00", "2000-02-29T12:00:00"},
      {"tanu_k", " 1900/02/29 12:00", ""},
      {"tanu_k", " 95/02/29 12:00", ""},
      // Dates and times that do not exist; a later one that does wins.
      {"tanu_k", " 96/13/01 08:00", ""},
      {"tanu_k", " 96/00/01 08:00", ""},
      {"tanu_k", " 96/02/30 08:00", ""},
      {"tanu_k", " 96/04/31 08:00", ""},
      {"tanu_k", " 96/03/00 08:00", ""},
      {"tanu_k", " 96/03/01 24:00", ""},
      {"tanu_k", " 96/03/01 23:60", ""},
      {"tanu_k", " 96/03/01 23:59:60", ""},
      {"tanu_k", " 96/02/30 08:00 96/03/02 09:30", "1996-03-02T09:30:00"},
      {"tanu_k", " 96/03/01 08:00 97/01/01 00:00", "1996-03-01T08:00:00"},
      // Writings that are no date.
      {"tanu_k", " 96/03-01 08:00", ""},
      {"tanu_k", " 96-03/01 08:00", ""},
      {"tanu_k", " 96/03/01  08:00", ""},
      {"tanu_k", " 96/03/01t08:00", ""},
      {"tanu_k", " 96/03/01-08:00", ""},
      {"tanu_k", " 96/3/01 08:00", ""},
      {"tanu_k", " 96/03/01 8:00", ""},
      {"tanu_k", " 96/03/01 08.00", ""},
      {"tanu_k", " 996/03/01 08:00", ""},
      {"tanu_k", " 96/03/01", ""},
      // Digits glued before the year or after the minutes or seconds.
      {"tanu_k", " 196/03/01 08:00", ""},
      {"tanu_k", " 11996/03/01 08:00", ""},
      {"tanu_k", " 96/03/01 08:001", ""},
      {"tanu_k", " 96/03/01 08:00:591", ""},
      {"tanu_k", " 96/03/01 08:00:5", ""},
      {"tanu_k", " 96/03/01 08:00:", ""},
      // The handle field is another field: a digit at its end does not
      // glue, and a date in it or running out of it is not the header's.
      {"tanu_k0123456789", "96/03/01 08:00", "1996-03-01T08:00:00"},
      {"96/03/01 08:00", "  x", ""},
      {"tanu_k  96/03/01", " 08:00", ""},
      // The header chunk ends at byte 80. A date wholly before its end is
      // taken; one that runs past it or lies in the rest of the line is
      // not, and neither is one that reaches the end, as it may go on.
      {"tanu_k", std::string(27, ' ') + "96/03/01 08:00 x", "1996-03-01T08:00:00"},
      {"tanu_k", std::string(28, ' ') + "96/03/01 08:00", ""},
      {"tanu_k", std::string(28, ' ') + "96/03/01 08:00:30", ""},
      {"tanu_k", std::string(27, ' ') + "96/03/01 08:00:30", ""},
      {"tanu_k", std::string(29, ' ') + "96/03/01 08:00", ""},
      {"tanu_k", std::string(26, ' ') + "1996/03/01 08:00", ""},
      {"tanu_k", std::string(50, ' ') + "96/03/01 08:00", ""},
      {"tanu_k", "  no date", ""},
  };
  for (const Case& c : cases) {
    ExpectDate(kNumberedLayout, NumberedLine(c.handle, c.tail), kFollowing, c.expected);
  }
}

TEST(HeaderDate, HpHeaders) {
  struct Case {
    std::string room;  // bytes 6 to 19
    std::string text;  // from byte 37
    std::string expected;
  };
  const Case cases[] = {
      {"96/03/09 06:10", "tanu_k", "1996-03-09T06:10:00"},
      {"96-03-09 06:10", "tanu_k", "1996-03-09T06:10:00"},
      {"96.03.09 06:10", "tanu_k", "1996-03-09T06:10:00"},
      {"96/03/09T06:10", "tanu_k", "1996-03-09T06:10:00"},
      {"69/12/31 23:59", "tanu_k", "2069-12-31T23:59:00"},
      {"70/01/01 00:00", "tanu_k", "1970-01-01T00:00:00"},
      {"00/02/29 00:00", "tanu_k", "2000-02-29T00:00:00"},
      {"99/12/31 23:59", "tanu_k", "1999-12-31T23:59:00"},
      {"97/02/29 00:00", "tanu_k", ""},
      {"96/03/09 24:00", "tanu_k", ""},
      {"96/13/09 06:10", "tanu_k", ""},
      {"96/03.09 06:10", "tanu_k", ""},
      // Runs past byte 19, into the bracket.
      {" 96/03/09 06:1", "tanu_k", ""},
      {"  96/03/09 06:", "tanu_k", ""},
      // A four-digit year leaves no room for the minutes.
      {"1996/03/09 06:", "tanu_k", ""},
      // Dates elsewhere in the line are not the header's.
      {"              ", "96/03/09 06:10 tanu_k", ""},
      {"   no date    ", "RE:tanu_k 1996/03/09 06:10:00", ""},
  };
  for (const Case& c : cases) {
    ExpectDate(kHpLayout, HpLine(c.room, c.text), "body 96/12/24 12:00\n", c.expected);
  }
}

// Only the bytes of the range are read: the same bytes cut at each place
// give a date exactly where the range holds one whole, and where the text
// goes on past the range, only one that ends before it.
TEST(HeaderDate, RangeBoundsTheDate) {
  const std::string text = "#96/03/01 08:00:30#";
  struct Case {
    size_t from, end;
    std::string expected;         // where the range ends the text
    std::string expectedGoingOn;  // where the text goes on unseen
  };
  const Case cases[] = {
      {0, 19, "1996-03-01T08:00:30", "1996-03-01T08:00:30"},
      {1, 18, "1996-03-01T08:00:30", ""},
      {1, 17, "", ""},                     // the seconds are cut
      {1, 16, "", ""},                     // a colon after the minutes needs the seconds
      {1, 15, "1996-03-01T08:00:00", ""},  // nothing after the minutes is seen
      {1, 14, "", ""},
      {2, 19, "", ""},
      {0, 0, "", ""},
      {5, 3, "", ""},
  };
  for (const Case& c : cases) {
    // Only the range's bytes are copied; the rest cannot be mistaken for
    // digits or separators.
    std::string bytesOfRange(text.size(), '\x81');
    for (size_t i = c.from; i < c.end; ++i) bytesOfRange[i] = text[i];
    const std::string& copy = bytesOfRange;
    for (const std::string* bytes : {&text, &copy}) {
      for (bool goesOn : {false, true}) {
        LocalTime t{-1};
        const bool dated = FindDate(bytes->data(), c.from, c.end, goesOn, &t);
        EXPECT_EQ(goesOn ? c.expectedGoingOn : c.expected, Written(dated, t))
            << c.from << " to " << c.end << (goesOn ? " going on" : "") << " in " << *bytes;
      }
    }
  }
}

}  // namespace

// A reader's memo of its last date makes the next read faster, never
// different: every header read right after every other, with the memo
// the first left, gives the date it gives alone.
TEST(HeaderDate, AMemoReadsWhatNoMemoReads) {
  const std::string numbered[] = {
      " 96/03/01 08:00",
      " 96/03/01 08:05",
      " 96/03/01 08:05:30",
      " 96/03/01T23:59",
      " 96/03/01 24:00",
      " 96/03/01 24:00 96/03/02 10:00",
      " 96/03/01 08:001",
      " 96/03/01 08:0",
      " 96/03/02 00:00",
      "  96/03/01 08:00",
      "x96/03/01 08:00",
      "196/03/01 08:00",
      "96/03/01 08:00",
      " 1996/03/01 08:00",
      " 1996/03/01 08:00:07",
      " 2096/03/01 08:00",
      " 96-03-01 08:00",
      std::string(27, ' ') + "96/03/01 08:00 x",
      std::string(28, ' ') + "96/03/01 08:00",
      " no date",
  };
  const std::string hp[] = {
      "96/03/09 06:10", "96/03/09 06:11", "96/03/09T06:11", "96/03/09 25:00", "96/03/10 06:10",
      " 96/03/09 06:1", "1996/03/09 06:", "              ", "97/02/29 00:00",
  };
  struct Layout {
    HeaderLayout layout;
    std::vector<std::string> lines;
  };
  std::vector<Layout> layouts(2);
  layouts[0].layout = kNumberedLayout;
  for (const std::string& tail : numbered) layouts[0].lines.push_back(NumberedLine("tanu_k", tail));
  layouts[1].layout = kHpLayout;
  for (const std::string& room : hp) layouts[1].lines.push_back(HpLine(room, "tanu_k"));
  for (const Layout& l : layouts) {
    const bool isNumbered = l.layout == kNumberedLayout;
    auto read = [isNumbered](const Chunk& c, DateMemo* memo) {
      LocalTime t{-1};
      const bool dated = isNumbered ? ReadNumberedHeaderDate(c.bytes.data(), c.length, &t, memo)
                                    : ReadHpHeaderDate(c.bytes.data(), c.length, &t, memo);
      return Written(dated, t);
    };
    for (LineEnd end : {LineEnd::kLf, LineEnd::kNone}) {
      for (const std::string& first : l.lines) {
        for (const std::string& second : l.lines) {
          const Chunk a = HeaderChunk(first, end, "");
          const Chunk b = HeaderChunk(second, end, "");
          DateMemo memo;
          read(a, &memo);
          EXPECT_EQ(read(b, nullptr), read(b, &memo))
              << "'" << second << "' after '" << first << "'";
        }
      }
    }
  }
}
