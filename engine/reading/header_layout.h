// The two header layouts, stated once: their lengths, the positions of
// their fields and their fixed bytes. The readable parser, the fast
// recognition in the reading loop and the cutting of a log into parts all
// test a chunk through these functions. Positions count bytes of the
// chunk; nothing is decoded.
#ifndef DOVI_ENGINE_READING_HEADER_LAYOUT_H
#define DOVI_ENGINE_READING_HEADER_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/digit_and_sum.h"

// The numbered header: "nnnnn/nnnnn IIIIIIII HHHHHHHHHHHHHHHH..." with two
// more lines after it that belong to it.
struct NumberedLayout {
  static constexpr size_t kMinLength = 40;
  static constexpr size_t kSlash = 5;  // digits at 0 to 10 but here
  static constexpr size_t kLastDigit = 10;
  static constexpr size_t kBlankAfterNumbers = 11;
  static constexpr size_t kId = 12;
  static constexpr size_t kBlankAfterId = 21;
  static constexpr size_t kHandle = 22;
  static constexpr size_t kHandleLength = 16;
  // The chunks after the header that it takes with it.
  static constexpr int kFollowingChunks = 2;
};

// The HP header: "nnn  [............]  IIIIIIII" and from position 37 the
// title and the handle.
struct HpLayout {
  static constexpr size_t kMinLength = 38;
  static constexpr size_t kDigits = 3;  // at 0 to 2
  static constexpr size_t kOpen = 3;    // "  [" here
  static constexpr size_t kClose = 20;  // "]  " here
  static constexpr size_t kId = 23;
  static constexpr size_t kText = 37;
};

// Which layout a chunk was recognised as; the summary counts messages by
// it, so the two layouts index arrays.
enum HeaderLayout { kNumberedLayout = 0, kHpLayout = 1, kNotHeader = 2 };

constexpr size_t kIdLength = 8;
constexpr size_t kHandleMax = 16;

// The least a chunk of either layout needs: its counted length and a digit
// first. Every chunk that fails this is a body line.
constexpr size_t kHeaderMinLength = NumberedLayout::kMinLength < HpLayout::kMinLength
                                        ? NumberedLayout::kMinLength
                                        : HpLayout::kMinLength;

// Could the chunk of counted length `length` be a header of either layout?
// The one test that decides which chunks get a closer look.
inline bool MayBeHeader(const char* chunk, size_t length) {
  return length >= kHeaderMinLength && IsDigit(chunk[0]);
}

// Could a chunk of at least kHeaderMinLength bytes whose first is a digit
// have either layout's fixed bytes? Both have digits at 1 and 2, and at 5
// the numbered layout its slash, the HP layout its "[". Every chunk that
// fails this is a body line.
inline bool MayHaveFixedBytes(const char* chunk) {
  static_assert(NumberedLayout::kSlash == 5 && HpLayout::kOpen + 2 == 5, "the byte at 5");
  static_assert(NumberedLayout::kSlash > 2 && HpLayout::kDigits == 3, "digits at 1 and 2");
  return IsDigit(chunk[1]) && IsDigit(chunk[2]) && (chunk[5] == '/' || chunk[5] == '[');
}

// The numbered layout's fixed bytes and length. Tests the bytes in order,
// so that a NUL within the first 12 bytes ends the test there.
inline bool HasNumberedFixedBytes(const char* chunk, size_t length) {
  for (size_t i = 0; i <= NumberedLayout::kLastDigit; ++i) {
    if (i == NumberedLayout::kSlash ? chunk[i] != '/' : !IsDigit(chunk[i])) return false;
  }
  return chunk[NumberedLayout::kBlankAfterNumbers] == ' ' && length >= NumberedLayout::kMinLength &&
         chunk[NumberedLayout::kBlankAfterId] == ' ';
}

// The HP layout's fixed bytes and length.
inline bool HasHpFixedBytes(const char* chunk, size_t length) {
  if (length < HpLayout::kMinLength) return false;
  for (size_t i = 0; i < HpLayout::kDigits; ++i) {
    if (!IsDigit(chunk[i])) return false;
  }
  return std::memcmp(chunk + HpLayout::kOpen, "  [", 3) == 0 &&
         std::memcmp(chunk + HpLayout::kClose, "]  ", 3) == 0;
}

// Skips the title prefixes at the start of an HP header's text: "RE:",
// "re:", "RE^n", "re^n" and "#n", each with the byte after it, in any
// chain. Returns where the text proper begins, at most `length`. Reads
// nothing from `length` on, so the chunk may lie in the stream's window
// as well as in a chunk buffer, where its NUL would end every test.
inline size_t SkipTitlePrefixes(const char* line, size_t length) {
  size_t p = HpLayout::kText;
  for (;;) {
    if (p + 2 < length &&
        ((line[p] == 'R' && line[p + 1] == 'E') || (line[p] == 'r' && line[p + 1] == 'e'))) {
      if (line[p + 2] == ':') {
        p += 3;
      } else if (line[p + 2] == '^') {
        p += 3;
        while (p < length && IsDigit(line[p])) ++p;
        ++p;
      } else {
        break;
      }
    } else if (line[p] == '#') {
      if (p + 1 >= length || !IsDigit(line[p + 1])) break;
      ++p;
      for (int digits = 0; digits < 3 && p < length && IsDigit(line[p]); ++digits) ++p;
      ++p;
    } else {
      break;
    }
    if (p >= length) return length;
  }
  return p;
}

#endif  // DOVI_ENGINE_READING_HEADER_LAYOUT_H
