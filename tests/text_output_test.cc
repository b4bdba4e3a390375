// The text-mode output stream: every LF as CR LF, across buffer flushes,
// and write errors reported at the close.
#include "engine/report/text_output.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine_fixture.h"

namespace {

TEST(TextOutputStream, WritesEveryLfAsCrLf) {
  TempDir dir;
  TextOutputStream out;
  ASSERT_TRUE(out.Open(dir.File("o").c_str()));
  std::string big(100000, 'q');
  big[70000] = '\n';
  out.Write("a\nb\r\n\n");
  out.Write(big.data(), big.size());
  out.Put('\n');
  ASSERT_TRUE(out.Close());
  std::string want =
      "a\r\nb\r\r\n\r\n" + big.substr(0, 70000) + "\r\n" + big.substr(70001) + "\r\n";
  EXPECT_EQ(want, dir.Read("o"));
}

TEST(TextOutputStream, ReportsAFullDisk) {
  TextOutputStream out;
  ASSERT_TRUE(out.Open("/dev/full"));
  out.Write("a line\n");
  EXPECT_FALSE(out.Close());
}
}  // namespace
