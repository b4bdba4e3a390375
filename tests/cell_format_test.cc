// The report's cells without printf: every value the writer can pass,
// written exactly as printf writes it with the column's format.
#include "engine/report/cell_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

// Checks that the cell formatters produce the same bytes as printf for the formats they accept,
// and that they return -1 for the rest. An overload chosen by the value's type obtains the
// expected text from snprintf, and the same format and value then go through the formatter into a
// local buffer. The return value is asserted before the text is read, because a refused cell has
// nothing to compare. The value lists mix hand-picked edge cases with pseudo-random ones from
// fixed seeds, so a failure comes back on the next run.
std::string Printf(const char* format, long long v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

// 400 bytes hold any finite double with one decimal: the largest has 309 digits before the point.
// A shorter buffer would cut the expected text.
std::string Printf(const char* format, double v) {
  char b[400];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

TEST(CellFormat, IntegersAsPrintfWritesThem) {
  // The writer's formats, widened to long long as it passes them.
  const char* const formats[] = {"%3lld",    "%4lld",    "%7lld",    "%6lld", "(%+4lld)",
                                 "(%+5lld)", "(%+7lld)", "(%+6lld)", "%lld",  "%-5lld"};
  std::mt19937_64 rng(15);
  // The smallest long long has no positive counterpart, so a formatter that simply negates the
  // value before taking its digits would overflow on it.
  std::vector<long long> values = {0,
                                   1,
                                   -1,
                                   9,
                                   10,
                                   99,
                                   100,
                                   999,
                                   1000,
                                   -999,
                                   -1000,
                                   12345678,
                                   INT32_MAX,
                                   INT32_MIN,
                                   static_cast<long long>(INT32_MAX) * 2,
                                   -static_cast<long long>(INT32_MAX) * 2,
                                   std::numeric_limits<long long>::max(),
                                   std::numeric_limits<long long>::min()};
  // A length is drawn first and then a value up to about that power of ten, so short numbers come
  // up as often as long ones. A plain 64-bit draw would nearly always have 18 or more digits.
  // Length 0 gives the modulus 2, thus 0 or 1.
  for (int i = 0; i < 20000; ++i) {
    const int digits = static_cast<int>(rng() % 19);
    long long v =
        static_cast<long long>(rng() % static_cast<unsigned long long>(std::pow(10.0, digits) + 1));
    values.push_back(rng() % 2 ? v : -v);
  }
  for (const char* f : formats) {
    for (long long v : values) {
      char cell[48];
      // The longest cell is the smallest long long in parentheses, 22 characters and the
      // terminator, so 48 bytes are enough and -1 here means a refused format.
      ASSERT_GE(FormatIntCell(f, v, cell, sizeof cell), 0) << f;
      ASSERT_EQ(Printf(f, v), cell) << f << " " << v;
    }
  }
}

TEST(CellFormat, OneDecimalAsPrintfRoundsTheExactBinaryValue) {
  const char* const formats[] = {"%7.1f", "%6.1f", "%5.1f", "%.1f", "%+6.1f"};
  std::mt19937_64 rng(1025);
  std::vector<double> values = {0.0,
                                -0.0,
                                0.05,
                                0.15,
                                0.25,
                                0.35,
                                0.45,
                                2.25,
                                2.75,
                                -0.04,
                                -0.05,
                                -0.25,
                                99.95,
                                99.949999,
                                100.0,
                                1e-300,
                                5e-324,
                                1e15,
                                4503599627370495.5,
                                0.95,
                                9.95,
                                999999.95};
  for (int i = 0; i < 60000; ++i) {
    // Counts divided by counts, as the writer's ratios and shares are.
    const int32_t a = static_cast<int32_t>(rng() % (i % 2 ? 2000u : 2147483647u));
    // The 1 added keeps the divisor from being zero, and the largest sum is still INT32_MAX.
    const int32_t b = static_cast<int32_t>(1 + rng() % (i % 3 ? 40u : 2147483647u));
    double q = static_cast<double>(a) / b;
    // The extra division and multiplication round again, which gives neighbours of the plain
    // quotient.
    if (i % 5 == 0) q = q / 1000.0 * 100.0;
    if (i % 7 == 0) q = -q;
    values.push_back(q);
    // Exactly on a half, and one step to either side.
    const double half = (static_cast<double>(rng() % 20000) + 0.5) / 10.0;
    // A draw of 2 gives 2.5 / 10 = 0.25, which binary holds exactly, so the tie goes to the even
    // digit: 0.2. A draw of 3 gives 0.35, whose double lies just below the half, so it becomes
    // 0.3.
    values.push_back(half);
    // One step below 0.25 must give 0.2 and one step above 0.3, which a formatter that scales by
    // ten and rounds could miss.
    values.push_back(std::nextafter(half, 0.0));
    values.push_back(std::nextafter(half, 1e9));
  }
  for (const char* f : formats) {
    for (double v : values) {
      char cell[400];
      ASSERT_GE(FormatFloatCell(f, v, cell, sizeof cell), 0) << f << " " << v;
      ASSERT_EQ(Printf(f, v), cell) << f << " " << v;
    }
  }
}

TEST(CellFormat, TextsPaddedAsPrintfPadsThem) {
  // The lengths lie below, at and above the widths 8 and 16. A width only pads, so the longer
  // texts must come out whole.
  const char* const values[] = {
      "", "AB", "ABC01234", "ABCDEFGHIJ", "0123456789abcdef", "0123456789abcdefXYZ", "total"};
  for (const char* f : {"%8s", "%-16s"}) {
    for (const char* v : values) {
      char cell[64];
      char want[64];
      std::snprintf(want, sizeof want, f, v);
      ASSERT_GE(FormatTextCell(f, v, cell, sizeof cell), 0);
      EXPECT_STREQ(want, cell) << f << " [" << v << "]";
    }
  }
}

// Returning -1 is how a formatter hands the cell back to its caller. The refusals cover
// unsupported flags, precisions and conversions, text after a conversion, and a cell size too
// small for the text.
TEST(CellFormat, LeavesOtherFormatsToPrintf) {
  char cell[64];
  EXPECT_EQ(-1, FormatIntCell("%05lld", 1, cell, sizeof cell));
  EXPECT_EQ(-1, FormatIntCell("%x", 1, cell, sizeof cell));
  EXPECT_EQ(-1, FormatIntCell("%d%%", 1, cell, sizeof cell));
  EXPECT_EQ(-1, FormatIntCell("no conversion", 1, cell, sizeof cell));
  EXPECT_EQ(-1, FormatFloatCell("%7.2f", 1.0, cell, sizeof cell));
  EXPECT_EQ(-1, FormatFloatCell("%7.1e", 1.0, cell, sizeof cell));
  // Here the value is refused and not the format, since the same format is accepted above for
  // ordinary numbers.
  EXPECT_EQ(-1, FormatFloatCell("%7.1f", std::nan(""), cell, sizeof cell));
  EXPECT_EQ(-1, FormatFloatCell("%7.1f", 1e300, cell, sizeof cell));
  EXPECT_EQ(-1, FormatTextCell("%.3s", "abcdef", cell, sizeof cell));
  // A cell that does not fit is printf's to cut.
  EXPECT_EQ(-1, FormatTextCell("%-16s", "0123456789012345678901234567890123456789", cell, 20));
}

}  // namespace
