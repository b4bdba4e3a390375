// IDs and handles from outside as messages show them: a short start of the
// bytes, quoted, with every byte a terminal would not print as text
// written as a number. Then the messages that show one.
#include "engine/base/printable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/table/id_aliases.h"

namespace {

TEST(PrintableText, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
  };
  const std::string forty(40, 'A');
  const Case cases[] = {
      {"an ID", "KTA04512", "'KTA04512'"},
      {"nothing", "", "''"},
      {"blanks and punctuation", "A B#=\"\\", "'A B#=\"\\'"},
      {"an escape sequence", "\x1b[2J", "'\\x1B[2J'"},
      {"a NUL, which would end the message", std::string("a\0b", 3), "'a\\x00b'"},
      {"a line end and a tab", "a\r\n\tb", "'a\\x0D\\x0A\\x09b'"},
      {"DEL", "\x7f", "'\\x7F'"},
      {"UTF-8 text", "はなこ", "'はなこ'"},
      // ハナ: the trail bytes that are ASCII show as themselves.
      {"CP932 text, no UTF-8", "\x83\x6E\x83\x69", "'\\x83n\\x83i'"},
      {"a cut UTF-8 character", "a\xE3\x81", "'a\\xE3\\x81'"},
      {"an overlong form", "\xC0\xAF", "'\\xC0\\xAF'"},
      {"a C1 control",
       "\xC2\x9B"
       "1m",
       "'\\xC2\\x9B1m'"},
      {"a mark that turns the text",
       "a\xE2\x80\xAE"
       "b",
       "'a\\xE2\\x80\\xAEb'"},
      {"a line separator", "\xE2\x80\xA8", "'\\xE2\\x80\\xA8'"},
      {"forty bytes", forty, "'" + forty + "'"},
      {"forty-one bytes", forty + "B", "'" + forty + "'... (41 bytes)"},
      {"a long line", std::string(5000000, 'x'),
       "'" + std::string(40, 'x') + "'... (5000000 bytes)"},
      // A character is never cut: one that would pass the 40th byte is left
      // out whole.
      {"a character across the limit", std::string(39, 'a') + "は",
       "'" + std::string(39, 'a') + "'... (42 bytes)"},
      {"escapes count their bytes", std::string(45, '\x1b'),
       "'" +
           [] {
             std::string s;
             for (int i = 0; i < 40; ++i) s += "\\x1B";
             return s;
           }() +
           "'... (45 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shown, PrintableText(c.bytes));
  }
}

// The aliases' messages printed the whole ID raw: a line of 50 MB, an
// escape sequence, or a NUL that cut the message short.
TEST(PrintableText, InTheAliasesMessages) {
  struct Case {
    const char* name;
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {"a long ID", "exclude " + std::string(1000, 'Z') + "\n",
       "f.txt:1: the ID '" + std::string(40, 'Z') + "'... (1000 bytes) is longer than 8 bytes"},
      {"an escape in a long ID", "A = \x1b]0;pwned\x07xyz\n",
       "f.txt:1: the ID '\\x1B]0;pwned\\x07xyz' is longer than 8 bytes"},
      {"an escape in an ID merged twice",
       "A = \x1b"
       "B\nC = \x1b"
       "B\n",
       "f.txt:2: '\\x1BB' is merged into 'A' already (f.txt:1)"},
      {"plain IDs, as they were", "A = B\nC = B\n",
       "f.txt:2: 'B' is merged into 'A' already (f.txt:1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdAliases aliases;
    std::string error;
    EXPECT_FALSE(aliases.Parse(c.file, "f.txt", &error));
    EXPECT_EQ(c.error, error);
  }
}

TEST(PrintableText, InTheExcludeMessage) {
  const std::vector<const char*> args = {"dovi-cli", "--exclude", "\x1b[31mRED\x1b[0m", "a.log",
                                         "out.txt"};
  CliOptions o;
  std::string error;
  EXPECT_EQ(CliAction::kUsageError,
            ParseCommandLine(static_cast<int>(args.size()), args.data(), &o, &error));
  EXPECT_EQ("--exclude takes an ID of 1 to 8 bytes, not '\\x1B[31mRED\\x1B[0m'", error);
}

}  // namespace
