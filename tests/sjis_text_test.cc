// The Shift-JIS text of the generated logs: text that CP932 converts
// whole, of the length asked for, that no header can start, and the same
// bytes again from the same seed.
#include "tests/support/sjis_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/reference_model.h"

namespace {

// Every byte a character of CP932 and the whole free of line ends and
// control bytes.
void ExpectPlainCp932(const std::string& text) {
  std::string utf8;
  EXPECT_TRUE(reference::Iconv("CP932", "UTF-8", text, &utf8));
  for (char c : text)
    ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << "control byte " << int{c};
}

TEST(SjisText, JapaneseTextOfTheLengthAskedThatNoHeaderStarts) {
  sjis_text::XorShiftRandom r(17);
  for (size_t bytes : {size_t{2}, size_t{3}, size_t{5}, size_t{16}, size_t{79}, size_t{81},
                       size_t{240}, size_t{4096}}) {
    SCOPED_TRACE(bytes);
    for (int round = 0; round < 200; ++round) {
      std::string text;
      sjis_text::AppendJapaneseText(r, bytes, text);
      ASSERT_GE(text.size() + 1, bytes);
      ASSERT_LE(text.size(), bytes + 2);
      ASSERT_FALSE(text[0] >= '0' && text[0] <= '9') << text;
      ExpectPlainCp932(text);
    }
  }
  // Nothing for fewer than two bytes, and the text goes after what is there.
  std::string text = "x";
  sjis_text::AppendJapaneseText(r, 1, text);
  EXPECT_EQ("x", text);
  sjis_text::AppendJapaneseText(r, 10, text);
  EXPECT_EQ('x', text[0]);
  EXPECT_GE(text.size(), 10u);
}

TEST(SjisText, FillTextEndsAtTheByteWithNoCharacterCut) {
  sjis_text::SplitMixRandom r(3, 9);
  const std::string header = "012  [26/01/02 03:05]  ";
  struct Case {
    std::string start;
    size_t bytes;
  };
  const Case cases[] = {{"", 0},      {"", 1},       {"", 9},        {"", 80},
                        {header, 24}, {header, 104}, {header, 8190}, {"", 70001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " to " + std::to_string(c.bytes));
    std::string line = c.start;
    sjis_text::FillText(r, c.bytes, line);
    ASSERT_EQ(c.bytes, line.size());
    EXPECT_EQ(c.start, line.substr(0, c.start.size()));
    ExpectPlainCp932(line);
  }
}

// A case of the build comparison is written again from its numbers, and
// each number gives it a stream of its own.
TEST(SjisText, TheSameSeedGivesTheSameText) {
  auto text = [](sjis_text::Random&& r) {
    std::string s;
    for (int i = 0; i < 50; ++i) {
      sjis_text::AppendHiragana(r, s);
      sjis_text::AppendKatakana(r, s);
      sjis_text::AppendKanji(r, s);
      sjis_text::AppendJapaneseText(r, 1 + r.Below(100), s);
    }
    return s;
  };
  EXPECT_EQ(text(sjis_text::XorShiftRandom(5)), text(sjis_text::XorShiftRandom(5)));
  EXPECT_NE(text(sjis_text::XorShiftRandom(5)), text(sjis_text::XorShiftRandom(6)));
  EXPECT_EQ(text(sjis_text::SplitMixRandom(5, 1, 2)), text(sjis_text::SplitMixRandom(5, 1, 2)));
  EXPECT_NE(text(sjis_text::SplitMixRandom(5, 1, 2)), text(sjis_text::SplitMixRandom(5, 2, 2)));
  EXPECT_NE(text(sjis_text::SplitMixRandom(5, 1, 2)), text(sjis_text::SplitMixRandom(5, 1, 3)));
}

}  // namespace
