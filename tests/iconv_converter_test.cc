// The owned iconv conversion: converts, fails as iconv does, and is closed
// once, by whichever object holds it last.
#include "engine/base/iconv_converter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

namespace {

// The whole of `text` through `cd`, or "(failed)".
std::string ConvertAll(IconvConverter& cd, const std::string& text) {
  char out[64];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out;
  size_t outLeft = sizeof out;
  if (cd.Convert(&in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) ||
      cd.Finish(&o, &outLeft) == static_cast<size_t>(-1))
    return "(failed)";
  return std::string(out, static_cast<size_t>(o - out));
}

TEST(IconvConverter, ConvertsAndFailsAsIconvDoes) {
  IconvConverter cd("CP932", "UTF-8");
  ASSERT_TRUE(cd.IsOpen());
  EXPECT_EQ("\x8A\xBF\x8E\x9A", ConvertAll(cd, "漢字"));
  // A sequence cut short is forgotten by Reset, and the next text converts.
  EXPECT_EQ("(failed)", ConvertAll(cd, "\xE6\xBC"));
  cd.Reset();
  EXPECT_EQ("a\x82\xA0", ConvertAll(cd, "aあ"));

  IconvConverter none("CP932", "NO-SUCH-ENCODING");
  EXPECT_FALSE(none.IsOpen());
  errno = 0;
  EXPECT_EQ("(failed)", ConvertAll(none, "a"));
  EXPECT_EQ(EBADF, errno);
  none.Reset();  // does nothing, and does not fail

  // Moved, the conversion goes with the object; reopened, it changes.
  IconvConverter moved(std::move(cd));
  EXPECT_FALSE(cd.IsOpen());
  ASSERT_TRUE(moved.IsOpen());
  EXPECT_EQ("\x8A\xBF", ConvertAll(moved, "漢"));
  ASSERT_TRUE(moved.Open("UTF-8", "CP932"));
  EXPECT_EQ("漢", ConvertAll(moved, "\x8A\xBF"));
  IconvConverter other;
  EXPECT_FALSE(other.IsOpen());
  other = std::move(moved);
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_EQ("字", ConvertAll(other, "\x8E\x9A"));
  other.Close();
  EXPECT_FALSE(other.IsOpen());
}

}  // namespace
