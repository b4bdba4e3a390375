// Writing rows in shares: every row once and in order, whether the table
// is formatted on this thread or in shares on several, through a stream
// that passes its bytes on or one that converts them; each formatter is
// used by one thread alone.
#include "engine/report/row_shares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "tests/engine_fixture.h"

namespace {

// Rows of different lengths, some of many bytes, so that shares differ.
std::string RowText(int i) {
  std::string row = "row " + std::to_string(i);
  if (i % 7 == 0) row += std::string(static_cast<size_t>(i % 300), 'x');
  return row + "\n";
}

// Counts a call on another thread than its first.
class NumberedRows : public RowFormatter {
 public:
  explicit NumberedRows(std::atomic<int>* wrongThread) : wrongThread_(wrongThread) {}
  void Format(int begin, int end, std::string* text) override {
    if (user_ == std::thread::id()) user_ = std::this_thread::get_id();
    if (std::this_thread::get_id() != user_) ++*wrongThread_;
    for (int i = begin; i < end; ++i) *text += RowText(i);
  }

 private:
  std::thread::id user_;
  std::atomic<int>* wrongThread_;
};

// A converter that changes nothing, so that the stream does not pass its
// bytes on as they are.
class SameText : public OutputConverter {
 public:
  void Convert(const char* data, size_t size, TextOutputStream& out) override {
    out.WriteText(data, size);
  }
  void Finish(TextOutputStream&) override {}
};

TEST(RowShares, EveryRowOnceInOrder) {
  struct Case {
    int rows;
    size_t rowBytes;
  };
  // Around the call's 64 rows and around the table long enough for
  // threads; a row length far off what the rows take.
  const Case cases[] = {{0, 8},     {1, 8},     {63, 8},    {64, 8},     {65, 8},
                        {19999, 8}, {20000, 8}, {20001, 0}, {100003, 8}, {100003, 4096}};
  for (bool converting : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.rows) + " rows" + (converting ? ", converted" : ""));
      TempDir dir;
      TextOutputStream out;
      ASSERT_TRUE(out.Open(dir.File("rows").c_str()));
      SameText same;
      if (converting) out.SetConverter(&same);
      std::atomic<int> made{0};
      std::atomic<int> wrongThread{0};
      WriteRowsInShares(out, c.rows, c.rowBytes, [&]() -> std::unique_ptr<RowFormatter> {
        ++made;
        return std::make_unique<NumberedRows>(&wrongThread);
      });
      out.SetConverter(nullptr);
      ASSERT_TRUE(out.Close());
      std::string expected;
      for (int i = 0; i < c.rows; ++i) {
        std::string row = RowText(i);
        row.insert(row.size() - 1, "\r");
        expected += row;
      }
      const std::string written = dir.Read("rows");
      EXPECT_EQ(expected.size(), written.size());
      const auto diff =
          std::mismatch(expected.begin(), expected.end(), written.begin(), written.end());
      EXPECT_EQ(expected.size(), static_cast<size_t>(diff.first - expected.begin()))
          << "first difference";
      EXPECT_EQ(0, wrongThread.load());
      // One formatter for this thread, or one for each helper, at most 8,
      // and one more where none of them could start.
      EXPECT_GE(made.load(), 1);
      EXPECT_LE(made.load(), 9);
    }
  }
}

}  // namespace
