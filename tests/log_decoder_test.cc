// Converting logs to CP932 and reports from it: agreement with the C
// library on every character, the marks for what cannot be converted, the
// decoder as a byte source under a text stream, and how the encoding is
// told from content.
#include "engine/inputs/log_decoder.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/inputs/cp932_blocks.h"
#include "engine/inputs/log_encoding.h"
#include "engine/report/report_encoding.h"
#include "tests/engine_fixture.h"
#include "tests/support/chopped_source.h"
#include "tests/support/reference_model.h"

namespace {

using reference::Iconv;

const std::string kMark = "\x81\xAC";

std::string Utf8Of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

std::string Hex(const std::string& bytes) {
  std::string s;
  char b[4];
  for (char c : bytes) {
    snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(c));
    s += b;
  }
  return s;
}

// Where two conversions part, shown with the sources of the pieces they
// were made of.
struct Piece {
  std::string source;
  std::string expected;
  bool marked;  // the library cannot convert it: a mark
};

void ExpectConverts(LogEncoding encoding, const std::vector<Piece>& pieces) {
  std::string text, expected;
  int64_t marks = 0;
  for (const Piece& p : pieces) {
    text += p.source;
    expected += p.expected;
    marks += p.marked ? 1 : 0;
  }
  // Twice: first every character is asked of the library, then the table
  // knows them and the fast steps take them.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first pass" : "second pass");
    std::string out;
    ReplacementCount replaced;
    ASSERT_TRUE(ConvertToCp932(encoding, text.data(), text.size(), &out, &replaced));
    EXPECT_EQ(marks, replaced.count);
    if (out == expected) continue;
    size_t at = 0;
    for (const Piece& p : pieces) {
      if (out.compare(at, p.expected.size(), p.expected) != 0) {
        ADD_FAILURE() << "source " << Hex(p.source) << "gives " << Hex(out.substr(at, 4))
                      << "where the library gives " << Hex(p.expected);
        break;
      }
      at += p.expected.size();
    }
    ADD_FAILURE() << "the conversion differs";
  }
}

TEST(Cp932Conversion, Utf8AgreesWithTheLibraryOnEveryCodePoint) {
  std::vector<Piece> pieces;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    Piece p{Utf8Of(cp), "", false};
    p.marked = !Iconv("UTF-8", "CP932", p.source, &p.expected);
    if (p.marked) p.expected = kMark;
    pieces.push_back(p);
  }
  ExpectConverts(LogEncoding::kUtf8, pieces);
}

TEST(Cp932Conversion, EucJpAgreesWithTheLibraryOnEveryCode) {
  std::vector<Piece> pieces;
  auto add = [&](const std::string& source) {
    Piece p{source, "", false};
    p.marked = !Iconv("EUC-JP-MS", "CP932", source, &p.expected);
    if (p.marked) p.expected = kMark;
    pieces.push_back(p);
  };
  for (int c = 0; c < 0x80; ++c) add(std::string(1, static_cast<char>(c)));
  for (int c = 0xA1; c <= 0xFE; ++c) add(std::string{'\x8E', static_cast<char>(c)});
  for (int a = 0xA1; a <= 0xFE; ++a) {
    for (int b = 0xA1; b <= 0xFE; ++b) {
      add(std::string{static_cast<char>(a), static_cast<char>(b)});
      add(std::string{'\x8F', static_cast<char>(a), static_cast<char>(b)});
    }
  }
  ExpectConverts(LogEncoding::kEucJp, pieces);
}

// Every CP932 character: the report's conversion is the library's, and
// converting it back gives as many bytes, so a report reads back at the
// same places. Bytes that are no character become "?", one for one.
TEST(Cp932Conversion, ReportConversionKeepsEveryByteCount) {
  std::vector<std::string> codes;
  for (int c = 0; c < 0x100; ++c) codes.push_back(std::string(1, static_cast<char>(c)));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      codes.push_back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  int defined = 0;
  Utf8ReportConverter converter;
  for (const std::string& code : codes) {
    if (code == "\n") continue;
    // Between blanks, as a handle stands in a report.
    const std::string cell = " " + code + " ";
    std::string utf8;
    converter.ConvertAll(cell.data(), cell.size(), &utf8);
    std::string expected;
    if (Iconv("CP932", "UTF-8", cell, &expected)) {
      ++defined;
      EXPECT_EQ(expected, utf8) << Hex(code);
    } else {
      // A byte that begins no character is "?"; a trail after it is read
      // on its own.
      std::string rest;
      if (code.size() == 2) converter.ConvertAll(code.data() + 1, 1, &rest);
      EXPECT_EQ(" ?" + rest + " ", utf8) << Hex(code);
    }
    std::string back;
    ASSERT_TRUE(ConvertToCp932(LogEncoding::kUtf8, utf8.data(), utf8.size(), &back));
    EXPECT_EQ(cell.size(), back.size()) << Hex(code);
    EXPECT_EQ(' ', back.front());
    EXPECT_EQ(' ', back.back());
  }
  EXPECT_GT(defined, 7000);
  EXPECT_FALSE(converter.failed());
}

TEST(Cp932Conversion, MarksForWhatCannotBeConverted) {
  struct Case {
    const char* name;
    LogEncoding encoding;
    std::string raw;
    std::string cp932;
    int64_t marks;
    uint64_t first;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";
  const Case cases[] = {
      {"an emoji", LogEncoding::kUtf8, "a" + emoji + "b", "a" + kMark + "b", 1, 1},
      {"a stray continuation byte", LogEncoding::kUtf8,
       "ab\x80"
       "c",
       "ab" + kMark + "c", 1, 2},
      {"an overlong form: each byte a mark", LogEncoding::kUtf8, "\xC0\xAF", kMark + kMark, 2, 0},
      {"overlong three bytes", LogEncoding::kUtf8, "\xE0\x80\xAF", kMark + kMark + kMark, 3, 0},
      {"a surrogate", LogEncoding::kUtf8, "\xED\xA0\x80", kMark + kMark + kMark, 3, 0},
      {"past U+10FFFF", LogEncoding::kUtf8, "\xF4\x90\x80\x80", kMark + kMark + kMark + kMark, 4,
       0},
      {"F5 never begins a sequence", LogEncoding::kUtf8, "x\xF5", "x" + kMark, 1, 1},
      {"a cut sequence before ASCII keeps the ASCII", LogEncoding::kUtf8,
       "\xE3\x81"
       "A",
       kMark + "A", 1, 0},
      {"a cut emoji before a line feed", LogEncoding::kUtf8, "\xF0\x9F\x98\n", kMark + "\n", 1, 0},
      {"a cut sequence at the end", LogEncoding::kUtf8, "ab\xE3\x81", "ab" + kMark, 1, 2},
      {"a mark is kept as the library converts it", LogEncoding::kUtf8, "\xE3\x80\x93", kMark, 0,
       0},
      {"half-width katakana are one byte", LogEncoding::kUtf8, "\xEF\xBD\xB1", "\xB1", 0, 0},
      {"a kanji CP932 lacks", LogEncoding::kUtf8, "\xE4\xB8\x82", kMark, 1, 0},
      {"Hangul", LogEncoding::kUtf8, "\xED\x95\x9C", kMark, 1, 0},
      {"EUC-JP: 8E before ASCII", LogEncoding::kEucJp,
       "\x8E"
       "A",
       kMark + "A", 1, 0},
      {"EUC-JP: a lead before a line feed", LogEncoding::kEucJp, "x\xA4\n", "x" + kMark + "\n", 1,
       1},
      {"EUC-JP: 8F and one byte", LogEncoding::kEucJp,
       "\x8F\xA1"
       "A",
       kMark + "A", 1, 0},
      {"EUC-JP: bytes that begin nothing", LogEncoding::kEucJp, "\x80\xFF", kMark + kMark, 2, 0},
      {"EUC-JP: a lead at the end", LogEncoding::kEucJp, "ab\xA4", "ab" + kMark, 1, 2},
      {"EUC-JP: half-width katakana", LogEncoding::kEucJp, "\x8E\xB1", "\xB1", 0, 0},
      {"EUC-JP: a JIS X 0212 kanji CP932 lacks", LogEncoding::kEucJp, "\x8F\xB0\xA1", kMark, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Alone and behind 40 bytes of ASCII, which put it past the fast
    // steps' first block.
    for (size_t pad : {size_t{0}, size_t{40}}) {
      const std::string raw = std::string(pad, 'p') + c.raw;
      std::string out;
      ReplacementCount replaced;
      ASSERT_TRUE(ConvertToCp932(c.encoding, raw.data(), raw.size(), &out, &replaced));
      EXPECT_EQ(Hex(std::string(pad, 'p') + c.cp932), Hex(out));
      EXPECT_EQ(c.marks, replaced.count);
      if (c.marks > 0) {
        EXPECT_EQ(c.first + pad, replaced.first);
      }
      int64_t modelMarks;
      EXPECT_EQ(Hex(out), Hex(reference::ModelToCp932(c.encoding, raw, &modelMarks)));
      EXPECT_EQ(c.marks, modelMarks);
    }
  }
}

// The block steps take ASCII and one kind of multi-byte character 64
// bytes at a time and leave everything else to the plain steps: whatever
// stands where in a block, and wherever the input or the room ends, the
// text converts as the model converts it, with the same marks.
struct BlockPath {
  const char* name;
  VectorSet set;
};

// Every set of block steps this processor can run; the reading's AVX-512
// set converts with the AVX2 steps.
std::vector<BlockPath> BlockPaths() {
  const BlockPath all[] = {{"baseline block steps", VectorSet::kBaseline},
                           {"AVX2 block steps", VectorSet::kAvx2},
                           {"AVX-512 block steps", VectorSet::kAvx512Vbmi2}};
  std::vector<BlockPath> paths;
  for (const BlockPath& path : all) {
    LimitVectorSet(path.set);
    if (VectorSetInUse() == path.set) paths.push_back(path);
  }
  LiftVectorSetLimit();
  return paths;
}

void ExpectModelConversion(LogEncoding encoding, const std::string& raw) {
  int64_t marks = 0;
  uint64_t first = 0;
  const std::string expected = reference::ModelToCp932(encoding, raw, &marks, &first);
  std::string out;
  ReplacementCount replaced;
  ASSERT_TRUE(ConvertToCp932(encoding, raw.data(), raw.size(), &out, &replaced));
  EXPECT_EQ(Hex(expected), Hex(out)) << "from " << Hex(raw);
  EXPECT_EQ(marks, replaced.count);
  if (marks > 0) {
    EXPECT_EQ(first, replaced.first);
  }
}

struct BlockText {
  LogEncoding encoding;
  std::string run;  // what the block steps take: kana, kanji, ASCII
  std::vector<std::pair<const char*, std::string>> odd;  // what they leave
};

std::vector<BlockText> BlockTexts() {
  return {
      {LogEncoding::kUtf8,
       "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA\xE3\x82\xAB\xE3\x83\x8A"
       "12\r\n\xE3\x80\x81\xE4\xBA\x9C\xE3\x80\x82OK "
       "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA\xE3\x82\xAB\xE3\x83\x8A\xE6\xBC\xA2",
       {{"a stray continuation byte", "\x80"},
        {"FF", "\xFF"},
        {"a two-byte character CP932 holds", "\xCE\xB1"},
        {"a two-byte character CP932 lacks", "\xC3\xA9"},
        {"an emoji", "\xF0\x9F\x98\x80"},
        {"a cut three-byte sequence", "\xE3\x81"},
        {"a lead alone", "\xE6"},
        {"an overlong form", "\xE0\x80\xAF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"a kanji CP932 lacks", "\xE4\xB8\x82"},
        {"half-width katakana", "\xEF\xBD\xB1\xEF\xBE\x9F"},
        {"a NUL", std::string(1, '\0')},
        {"a mark the library gives", "\xE3\x80\x93"}}},
      {LogEncoding::kEucJp,
       "\xB4\xC1\xBB\xFA\xA4\xAB\xA4\xCA\xA5\xAB\xA5\xCA"
       "12\r\n\xA1\xA2\xB0\xA1\xA1\xA3OK "
       "\xB4\xC1\xBB\xFA\xA4\xAB\xA4\xCA\xA5\xAB\xA5\xCA\xB4\xC1",
       {{"80", "\x80"},
        {"FF", "\xFF"},
        {"A1 to FE alone before ASCII", "\xA4"},
        {"half-width katakana", "\x8E\xB1"},
        {"8E alone", "\x8E"},
        {"a JIS X 0212 kanji", "\x8F\xB0\xA1"},
        {"a JIS X 0212 kanji CP932 lacks", "\x8F\xA2\xAF"},
        {"an unassigned code", "\xA9\xA1"},
        {"a NUL", std::string(1, '\0')}}},
  };
}

TEST(Cp932Conversion, BlockStepsAgreeWithTheModelAtEveryPlaceInABlock) {
  for (const BlockPath& path : BlockPaths()) {
    SCOPED_TRACE(path.name);
    LimitVectorSet(path.set);
    for (const BlockText& t : BlockTexts()) {
      SCOPED_TRACE(t.encoding == LogEncoding::kUtf8 ? "UTF-8" : "EUC-JP");
      const std::string runs = t.run + t.run + t.run + t.run;
      for (const auto& odd : t.odd) {
        SCOPED_TRACE(odd.first);
        // The ASCII in front moves the odd bytes, and every character of
        // the runs, through every place of a block and across its end.
        for (size_t pad = 0; pad <= 130; ++pad) {
          SCOPED_TRACE("after " + std::to_string(pad) + " bytes of ASCII");
          ASSERT_NO_FATAL_FAILURE(ExpectModelConversion(
              t.encoding, std::string(pad, 'x') + t.run + odd.second + runs + odd.second + t.run));
          if (HasFailure()) break;
        }
      }
    }
  }
  LiftVectorSetLimit();
}

TEST(Cp932Conversion, BlockStepsAgreeWithTheModelWhereverTheInputOrTheRoomEnds) {
  for (const BlockPath& path : BlockPaths()) {
    SCOPED_TRACE(path.name);
    LimitVectorSet(path.set);
    for (const BlockText& t : BlockTexts()) {
      SCOPED_TRACE(t.encoding == LogEncoding::kUtf8 ? "UTF-8" : "EUC-JP");
      std::string text = t.run + t.odd[2].second + t.run + t.run + t.odd[0].second + t.run;
      // The input cut at every place: a cut character at the end is a
      // mark of its own.
      for (size_t size = 0; size <= text.size(); ++size) {
        SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
        ASSERT_NO_FATAL_FAILURE(ExpectModelConversion(t.encoding, text.substr(0, size)));
        if (HasFailure()) break;
      }
      // The room for the output at every size: each call stops where it
      // is used up, and the next goes on there.
      text = text + text + text;
      std::string whole;
      ReplacementCount wholeMarks;
      ASSERT_TRUE(ConvertToCp932(t.encoding, text.data(), text.size(), &whole, &wholeMarks));
      for (size_t room = 2; room <= 200; ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        Cp932Converter converter(t.encoding);
        const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char* const begin = in;
        const unsigned char* const end = in + text.size();
        std::string got;
        std::vector<char> buffer(room);
        while (in < end) {
          const size_t n = converter.Convert(&in, end, true, buffer.data(), buffer.data() + room,
                                             static_cast<uint64_t>(in - begin));
          ASSERT_GT(n, 0u);
          got.append(buffer.data(), n);
        }
        EXPECT_EQ(Hex(whole), Hex(got));
        EXPECT_EQ(wholeMarks.count, converter.replaced().count);
        EXPECT_EQ(wholeMarks.first, converter.replaced().first);
        if (HasFailure()) break;
      }
    }
  }
  LiftVectorSetLimit();
}

// A run of every length the block steps take, in groups of eight lanes of
// which the last are no characters of the run, ended by whatever can end
// it; and the lowest and highest table index, whose entries are never
// asked (an overlong form, and U+FFFF).
TEST(Cp932Conversion, BlockStepsTakeRunsOfEveryLength) {
  struct Kind {
    LogEncoding encoding;
    std::vector<std::string> chars;  // the run is made of these, in turn
    std::vector<std::string> ends;
  };
  const Kind kinds[] = {
      {LogEncoding::kUtf8,
       {"\xE3\x81\x8B", "\xE6\xBC\xA2", "\xE3\x83\x8A", "\xE5\xAD\x97", "\xEF\xBC\x9A"},
       {"x", "\n", "\xEF\xBD\xB1", "\xE4\xB8\x82", "\xE0\x80\x80", "\xEF\xBF\xBF", "\xCE\xB1",
        "\xE3\x81", "\x80", "\xF0\x9F\x98\x80"}},
      {LogEncoding::kEucJp,
       {"\xA4\xAB", "\xB4\xC1", "\xA5\xCA", "\xBB\xFA", "\xA1\xA7"},
       {"x", "\n", "\x8E\xB1", "\xA9\xA1", "\xFE\xFE", "\xA1\xA1", "\x8F\xB0\xA1", "\xA4", "\x80"}},
  };
  for (const BlockPath& path : BlockPaths()) {
    SCOPED_TRACE(path.name);
    LimitVectorSet(path.set);
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.encoding == LogEncoding::kUtf8 ? "UTF-8" : "EUC-JP");
      for (size_t n = 1; n <= 34; ++n) {
        std::string run;
        for (size_t i = 0; i < n; ++i) run += kind.chars[(n + i) % kind.chars.size()];
        for (const std::string& end : kind.ends) {
          SCOPED_TRACE(std::to_string(n) + " characters before " + Hex(end));
          for (size_t pad = 0; pad < 3; ++pad) {
            ASSERT_NO_FATAL_FAILURE(ExpectModelConversion(
                kind.encoding,
                std::string(pad, 'y') + run + end + run + end + run + end + std::string(130, 'z')));
          }
          if (HasFailure()) break;
        }
      }
    }
  }
  LiftVectorSetLimit();
}

// Whole blocks of 21 three-byte characters and an ASCII byte, of which
// any number are kanji and the rest kana or CJK punctuation, each of a
// different code, so that an entry put in the wrong lane shows; and the
// same blocks with a half-width katakana (a single byte in CP932) or a
// kanji CP932 lacks in each place.
TEST(Cp932Conversion, BlockStepsPutEveryCharacterOfAFullBlockInItsPlace) {
  const std::vector<std::string> kanji = {
      "\xE4\xBA\x9C", "\xE6\xBC\xA2", "\xE5\xAD\x97", "\xE9\x9B\xA8", "\xE5\xB1\xB1",
      "\xE5\xB7\x9D", "\xE7\x94\xB0", "\xE4\xB8\x8A", "\xE4\xB8\x8B", "\xE6\x9C\xA8",
      "\xE6\x9E\x97", "\xE6\xA3\xAE", "\xE7\x81\xAB", "\xE6\xB0\xB4", "\xE9\x87\x91",
      "\xE5\x9C\x9F", "\xE6\x97\xA5", "\xE6\x9C\x88", "\xE5\xB9\xB4", "\xE6\x99\x82",
      "\xE5\x88\x86", "\xEF\xBC\x9A"};
  // U+3001, U+3013 and kana from U+3041 to U+30F6: every quarter of the
  // registers' copy.
  const std::vector<std::string> hot = {
      "\xE3\x80\x81", "\xE3\x80\x93", "\xE3\x81\x81", "\xE3\x81\x8B", "\xE3\x81\xBF",
      "\xE3\x82\x80", "\xE3\x82\x93", "\xE3\x82\xA1", "\xE3\x82\xAB", "\xE3\x82\xBF",
      "\xE3\x83\x80", "\xE3\x83\x8A", "\xE3\x83\xA9", "\xE3\x83\xB3", "\xE3\x83\xB6",
      "\xE3\x83\xBC", "\xE3\x80\x82", "\xE3\x80\x8C", "\xE3\x80\x8D", "\xE3\x81\x84",
      "\xE3\x81\x86"};
  const std::string odd[] = {"", "\xEF\xBD\xB1", "\xE4\xB8\x82"};
  for (const BlockPath& path : BlockPaths()) {
    SCOPED_TRACE(path.name);
    LimitVectorSet(path.set);
    for (size_t k = 0; k <= 21; ++k) {
      for (const std::string& other : odd) {
        for (size_t place = 0; place < (other.empty() ? 1 : 21); ++place) {
          SCOPED_TRACE(std::to_string(k) + " kanji, " + Hex(other) + " at " +
                       std::to_string(place));
          // The kanji spread among the others by a stride.
          std::string block = "a";
          for (size_t i = 0; i < 21; ++i) {
            const bool isKanji = (i * 8) % 21 < k;
            std::string c = isKanji ? kanji[i] : hot[i];
            if (!other.empty() && i == place) c = other;
            block += c;
          }
          ASSERT_NO_FATAL_FAILURE(
              ExpectModelConversion(LogEncoding::kUtf8, block + block + block + block + "tail"));
          if (HasFailure()) break;
        }
      }
    }
  }
  LiftVectorSetLimit();
}

// The vector masks are the byte loop's, and the runs read from them are
// what a walk over the bytes finds.
TEST(Cp932Blocks, MasksAndRunsAreWhatTheBytesSay) {
  std::mt19937 rng(64);
  const unsigned char alphabet[] = {0x00, 0x0A, 'a',  0x7F, 0x80, 0x8E, 0x8F,
                                    0x9F, 0xA0, 0xA1, 0xB0, 0xBF, 0xC0, 0xC2,
                                    0xDF, 0xE0, 0xE3, 0xEF, 0xF0, 0xFE, 0xFF};
  auto walkUtf8 = [](const unsigned char* b) {
    unsigned a = 0;
    while (a < 64 && b[a] < 0x80) ++a;
    unsigned n = 0;
    for (unsigned i = a; i + 2 < 64 && (b[i] & 0xF0) == 0xE0 && (b[i + 1] & 0xC0) == 0x80 &&
                         (b[i + 2] & 0xC0) == 0x80;
         i += 3) {
      ++n;
    }
    return cp932_blocks::BlockRuns{a, n, 3 * n};
  };
  auto walkEuc = [](const unsigned char* b) {
    auto in = [](unsigned char c) { return c >= 0xA1 && c <= 0xFE; };
    unsigned a = 0;
    while (a < 64 && b[a] < 0x80) ++a;
    unsigned n = 0;
    for (unsigned i = a; i + 1 < 64 && in(b[i]) && in(b[i + 1]); i += 2) ++n;
    return cp932_blocks::BlockRuns{a, n, 2 * n};
  };
  unsigned char block[64];
  for (int round = 0; round < 20000; ++round) {
    // Mostly one kind of text, so that long runs occur.
    const bool utf8Like = round % 2 == 0;
    for (size_t i = 0; i < 64; ++i) {
      block[i] = alphabet[rng() % sizeof alphabet];
      if (rng() % 3 != 0) {
        static const unsigned char kUtf8[] = {0xE6, 0xBC, 0xA2};
        block[i] = utf8Like ? kUtf8[i % 3] : static_cast<unsigned char>(0xA1 + rng() % 94);
      }
      if (rng() % 8 == 0) block[i] = 'a';
    }
    const cp932_blocks::Utf8Bits u = cp932_blocks::PortableMasks::Utf8(block);
    const cp932_blocks::EucBits e = cp932_blocks::PortableMasks::Euc(block);
    // Each processor's masks against the byte loop's.
    auto expectSame = [&](const cp932_blocks::Utf8Bits& uv, const cp932_blocks::EucBits& ev,
                          const char* masks) {
      SCOPED_TRACE(masks);
      EXPECT_EQ(u.high, uv.high);
      EXPECT_EQ(u.lead3, uv.lead3);
      EXPECT_EQ(u.cont, uv.cont);
      EXPECT_EQ(e.high, ev.high);
      EXPECT_EQ(e.inRange, ev.inRange);
    };
#if defined(__SSE2__)
    expectSame(cp932_blocks::Sse2Masks::Utf8(block), cp932_blocks::Sse2Masks::Euc(block), "SSE2");
#endif
#if defined(DOVI_HAVE_AVX2_PATH)
    if (ProcessorHas(VectorSet::kAvx2)) {
      expectSame(cp932_blocks::Avx2Masks::Utf8(block), cp932_blocks::Avx2Masks::Euc(block), "AVX2");
    }
#endif
    const cp932_blocks::BlockRuns ru = cp932_blocks::Utf8Runs(u);
    const cp932_blocks::BlockRuns wu = walkUtf8(block);
    EXPECT_EQ(wu.ascii, ru.ascii);
    EXPECT_EQ(wu.chars, ru.chars);
    EXPECT_EQ(wu.bytes, ru.bytes);
    const cp932_blocks::BlockRuns re = cp932_blocks::EucRuns(e);
    const cp932_blocks::BlockRuns we = walkEuc(block);
    EXPECT_EQ(we.ascii, re.ascii);
    EXPECT_EQ(we.chars, re.chars);
    EXPECT_EQ(we.bytes, re.bytes);
    if (HasFailure()) {
      ADD_FAILURE() << "block " << Hex(std::string(reinterpret_cast<char*>(block), 64));
      break;
    }
  }
}

// Pieces of 1 to 9 bytes, and now and then one larger than a buffer.
ChoppedSource::PieceSize RandomPieces(uint32_t seed) {
  return [rng = std::mt19937(seed)](size_t) mutable -> size_t {
    size_t n = 1 + rng() % 9;
    if (rng() % 4 == 0) n = 70000;
    return n;
  };
}

// A text of everything a log may hold: ASCII, kana, kanji, half-width
// katakana, line ends, characters CP932 lacks and broken sequences.
std::string MixedUtf8(std::mt19937& rng, size_t size) {
  const std::vector<std::string> parts = {"a",
                                          "Tanuki",
                                          "\r\n",
                                          "\n",
                                          "12345/",
                                          "\xE3\x81\x82",
                                          "\xE6\xBC\xA2",
                                          "\xE5\xAD\x97",
                                          "\xEF\xBD\xB1",
                                          "\xEF\xBC\x9A",
                                          "\xF0\x9F\x98\x80",
                                          "\xE3\x81",
                                          "\x80",
                                          "\xC3\xA9",
                                          "\xE2\x80\x94",
                                          "\xEF\xBD\x9E",
                                          std::string(1, '\0')};
  std::string s;
  while (s.size() < size) s += parts[rng() % parts.size()];
  return s;
}

TEST(LogDecoder, ReadsInAnyPiecesWhatTheWholeConverts) {
  std::mt19937 rng(13);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string raw = MixedUtf8(rng, 150000 + rng() % 100000);
    std::string expected;
    ReplacementCount whole;
    ASSERT_TRUE(ConvertToCp932(LogEncoding::kUtf8, raw.data(), raw.size(), &expected, &whole));
    EXPECT_EQ(Hex(reference::ModelToCp932(LogEncoding::kUtf8, raw).substr(0, 300)),
              Hex(expected.substr(0, 300)));

    ChoppedSource source(raw, RandomPieces(static_cast<uint32_t>(round)));
    TextInputStream rawStream;
    rawStream.OpenSource(&source);
    LogDecoder decoder;
    decoder.Attach(&rawStream, LogEncoding::kUtf8);
    std::string got;
    char buffer[70000];
    for (;;) {
      // Room for one byte now and then: the second byte of a character
      // waits for the next call.
      size_t want = rng() % 3 == 0 ? 1 : 1 + rng() % sizeof buffer;
      long n = decoder.Read(buffer, want);
      ASSERT_GE(n, 0);
      if (n == 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_TRUE(got == expected)
        << "first difference at "
        << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
               got.begin();
    EXPECT_EQ(whole.count, decoder.replaced().count);
    EXPECT_EQ(whole.first, decoder.replaced().first);
  }
}

TEST(LogDecoder, SkipsTextToTheByte) {
  TempDir dir;
  std::mt19937 rng(7);
  const std::string raw = MixedUtf8(rng, 200000);
  const std::string path = dir.Write("log", raw);
  std::string whole;
  ASSERT_TRUE(ConvertToCp932(LogEncoding::kUtf8, raw.data(), raw.size(), &whole));
  TextInputStream file;
  ASSERT_TRUE(file.Open(path.c_str()));
  // Places inside a character's two bytes too, and past a buffer.
  for (uint64_t skip : {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{70001},
                        uint64_t{whole.size() - 1}, uint64_t{whole.size()}}) {
    SCOPED_TRACE("skip " + std::to_string(skip));
    LogDecoder decoder;
    ASSERT_TRUE(decoder.OpenPart(file, 0, TextInputStream::kToEnd, LogEncoding::kUtf8));
    decoder.SkipText(skip);
    TextInputStream text;
    text.OpenSource(&decoder);
    std::string got;
    char chunk[TextInputStream::kMaxChunk + 1];
    while (int n = text.ReadChunk(chunk, sizeof chunk)) got.append(chunk, static_cast<size_t>(n));
    // The text stream reads CR LF as LF.
    std::string expected;
    for (const std::string& c : reference::ModelChunks(whole.substr(skip), 256)) expected += c;
    EXPECT_TRUE(got == expected);
    // Skipped text is converted and counted all the same.
    std::string again;
    ReplacementCount all;
    ConvertToCp932(LogEncoding::kUtf8, raw.data(), raw.size(), &again, &all);
    EXPECT_EQ(all.count, decoder.replaced().count);
  }
}

TEST(LogDecoder, ByteOrderMarkOnlyAtTheStartOfTheLog) {
  TempDir dir;
  const std::string path = dir.Write("log",
                                     "\xEF\xBB\xBF"
                                     "ab\xEF\xBB\xBF"
                                     "c");
  TextInputStream file;
  ASSERT_TRUE(file.Open(path.c_str()));
  auto read = [](LogDecoder& d) {
    std::string s;
    char b[64];
    long n;
    while ((n = d.Read(b, sizeof b)) > 0) s.append(b, static_cast<size_t>(n));
    return s;
  };
  std::string inner;
  if (!Iconv("UTF-8", "CP932", "\xEF\xBB\xBF", &inner)) inner = kMark;
  LogDecoder fromStart;
  ASSERT_TRUE(fromStart.OpenPart(file, 0, TextInputStream::kToEnd, LogEncoding::kUtf8));
  EXPECT_EQ("ab" + inner + "c", read(fromStart));
  // A part that begins later has no mark to drop.
  LogDecoder later;
  ASSERT_TRUE(later.OpenPart(file, 3, TextInputStream::kToEnd, LogEncoding::kUtf8));
  EXPECT_EQ("ab" + inner + "c", read(later));
  LogDecoder fromOne;
  ASSERT_TRUE(fromOne.OpenPart(file, 1, TextInputStream::kToEnd, LogEncoding::kUtf8));
  EXPECT_EQ(kMark + kMark + "ab" + inner + "c", read(fromOne));
  // EUC-JP has no such mark: EF BB is a character there.
  LogDecoder euc;
  ASSERT_TRUE(euc.OpenPart(file, 0, TextInputStream::kToEnd, LogEncoding::kEucJp));
  EXPECT_NE("ab", read(euc).substr(0, 2));
}

TEST(LogDecoder, EndsWhereA1AEndsTheLog) {
  TempDir dir;
  // Nothing after the 1A is converted or counted.
  const std::string path = dir.Write("log",
                                     "ab\xE3\x81\x1A\xF0\x9F\x98\x80"
                                     "cd\x80");
  TextInputStream file;
  ASSERT_TRUE(file.Open(path.c_str()));
  LogDecoder decoder;
  ASSERT_TRUE(decoder.OpenPart(file, 0, TextInputStream::kToEnd, LogEncoding::kUtf8));
  TextInputStream text;
  text.OpenSource(&decoder);
  char chunk[82];
  ASSERT_EQ(4, text.ReadChunk(chunk, sizeof chunk));
  EXPECT_EQ("ab" + kMark, std::string(chunk, 4));
  EXPECT_EQ(0, text.ReadChunk(chunk, sizeof chunk));
  EXPECT_TRUE(text.EndedEarly());
  EXPECT_FALSE(text.Failed());
  EXPECT_EQ(1, decoder.replaced().count);
  EXPECT_EQ(2u, decoder.replaced().first);
}

TEST(LogDecoder, ReadErrorsReachTheStream) {
  // One character and a line end, then a read error.
  ChoppedSource source(
      "\xE3\x81\x82\n", [](size_t) { return size_t{4}; }, ChoppedSource::End::kReadError);
  TextInputStream raw;
  raw.OpenSource(&source);
  LogDecoder decoder;
  decoder.Attach(&raw, LogEncoding::kUtf8);
  TextInputStream text;
  text.OpenSource(&decoder);
  char chunk[82];
  EXPECT_EQ(3, text.ReadChunk(chunk, sizeof chunk));
  EXPECT_EQ(0, text.ReadChunk(chunk, sizeof chunk));
  EXPECT_TRUE(text.Failed());
}

TEST(KeptStart, ReplaysItsStartThenReadsOn) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "line " + std::to_string(i) + "\n";
  for (bool withEnd : {false, true}) {
    SCOPED_TRACE(withEnd ? "ended by a 1A" : "to the file's end");
    const std::string path = dir.Write("f", bytes + (withEnd ? "\x1A"
                                                               "after"
                                                             : ""));
    TextInputStream file;
    ASSERT_TRUE(file.Open(path.c_str()));
    KeptStart start;
    ASSERT_TRUE(start.Keep(&file, 1000));
    EXPECT_EQ(1000u, start.size());
    EXPECT_FALSE(start.whole());
    EXPECT_EQ(bytes.substr(0, 1000), std::string(start.data(), start.size()));
    TextInputStream text;
    text.OpenSource(&start);
    std::string got;
    char chunk[300];
    while (int n = text.ReadChunk(chunk, sizeof chunk)) got.append(chunk, static_cast<size_t>(n));
    EXPECT_TRUE(got == bytes);
    EXPECT_EQ(withEnd, text.EndedEarly());
  }
  const std::string path = dir.Write("small", "abc");
  TextInputStream file;
  ASSERT_TRUE(file.Open(path.c_str()));
  KeptStart start;
  ASSERT_TRUE(start.Keep(&file, 1000));
  EXPECT_TRUE(start.whole());
  EXPECT_EQ(3u, start.size());
}

TEST(EncodingRules, AutoTakesUtf8ByItsStart) {
  struct Case {
    const char* name;
    std::string start;
    bool textEnds;
    bool utf8;
  };
  const std::string kanji = "\xE6\xBC\xA2\xE5\xAD\x97";
  const Case cases[] = {
      {"empty", "", true, false},
      {"ASCII only", "00001/00002 ABC\r\nbody\r\n", true, false},
      {"UTF-8 Japanese", "body " + kanji + "\n", true, true},
      {"a byte-order mark, then ASCII",
       "\xEF\xBB\xBF"
       "abc",
       true, true},
      {"a byte-order mark, then invalid bytes", "\xEF\xBB\xBF\x82\xA0", true, true},
      {"only the mark", "\xEF\xBB\xBF", true, true},
      {"half of a mark", "\xEF\xBB", true, false},
      {"CP932 Japanese", Sjis("本文です\n"), true, false},
      {"UTF-8, then a CP932 byte", kanji + "\x82\xA0", true, false},
      {"a sequence cut where the look ends", kanji + "\xE6\xBC", false, true},
      {"a sequence cut where the log ends", kanji + "\xE6\xBC", true, false},
      {"an overlong form", "a\xC0\xAF", true, false},
      {"a surrogate", "a\xED\xA0\x80", true, false},
      {"Latin-1 accents", "caf\xE9", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, StartsAsUtf8(c.start.data(), c.start.size(), c.textEnds));
    // The same text fed in pieces of one byte.
    Utf8Check check;
    for (char b : c.start) check.Feed(&b, 1);
    check.Finish(c.textEnds);
    EXPECT_EQ(c.utf8, check.ReadAsUtf8());
  }
}

// The names in the folder `path`, but "." and "..", sorted.
std::vector<std::string> Entries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.push_back(e->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// EUC-JP: valid throughout, and enough hiragana among the characters that
// half-width katakana or stray kanji of a CP932 text, read in pairs, are
// not taken for it.
TEST(EncodingRules, AutoTakesEucJpByItsStart) {
  struct Case {
    const char* name;
    std::string start;
    bool textEnds;
    LogEncoding shown;
  };
  const LogEncoding kEuc = LogEncoding::kEucJp, kSjis = LogEncoding::kCp932;
  // たぬきの in EUC-JP: four hiragana; 漢字 two kanji.
  const std::string kana = "\xA4\xBF\xA4\xCC\xA4\xAD\xA4\xCE";
  const std::string kanji = "\xB4\xC1\xBB\xFA";
  std::string manyKanji;
  for (int i = 0; i < 15; ++i) manyKanji += kanji;  // 30 characters
  // Runs of even length, so valid EUC-JP; "､ｿ" reads as one hiragana.
  const std::string kHalfWidth = Sjis("ｶﾀｶﾅ ﾃｽﾄﾃﾞｽ ･ﾟ･ﾟ ｶﾞﾝﾊﾞﾚ ﾊｲ､ｿｳﾃﾞｽ\n");
  EucJpCheck halfWidth;
  halfWidth.Feed(kHalfWidth.data(), kHalfWidth.size());
  halfWidth.Finish(true);
  ASSERT_TRUE(halfWidth.valid());
  ASSERT_EQ(1, halfWidth.hiragana());
  const Case cases[] = {
      {"empty", "", true, kSjis},
      {"ASCII only", "00001/00002 ABC\r\nbody\r\n", true, kSjis},
      {"four hiragana", "body " + kana + "\n", true, kEuc},
      {"three hiragana", "body " + kana.substr(0, 6) + kanji + "\n", true, kSjis},
      {"one in eight hiragana", kana + manyKanji.substr(0, 56), true, kEuc},
      {"fewer than one in eight", kana + manyKanji.substr(0, 60), true, kSjis},
      {"half-width katakana and JIS X 0212", kana + "\x8E\xB1\x8F\xB0\xA1", true, kEuc},
      {"the last hiragana, A4 F3", std::string(4, ' ') + "\xA4\xF3\xA4\xF3\xA4\xF3\xA4\xF3", true,
       kEuc},
      {"past the hiragana, A4 F4", "\xA4\xF4\xA4\xF4\xA4\xF4\xA4\xF4", true, kSjis},
      {"a CP932 hiragana after it", kana + Sjis("あ"), true, kSjis},
      {"half-width katakana whose second byte is past DF", kana + "\x8E\xE0", true, kSjis},
      {"a byte FF", kana + "\xFF", true, kSjis},
      {"a byte A0", kana + "\xA0\xA1", true, kSjis},
      {"a character cut where the look ends", kana + "\xB4", false, kEuc},
      {"a character cut where the log ends", kana + "\xB4", true, kSjis},
      {"JIS X 0212 cut where the look ends", kana + "\x8F\xB0", false, kEuc},
      {"UTF-8 first", "\xEF\xBB\xBF" + kana, true, LogEncoding::kUtf8},
      // CP932 text that is valid EUC-JP: half-width katakana in pairs,
      // which read as katakana and kanji rows.
      {"CP932 half-width katakana", kHalfWidth, true, kSjis},
      {"CP932 Japanese", Sjis("たぬきの本文です"), true, kSjis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shown, StartEncoding(c.start.data(), c.start.size(), c.textEnds));
    // The same text fed in pieces of one byte, and cut into two anywhere.
    StartLook bytes;
    for (char b : c.start) bytes.Feed(&b, 1);
    bytes.Finish(c.textEnds);
    EXPECT_EQ(c.shown, bytes.Shown());
    for (size_t cut = 1; cut < c.start.size(); ++cut) {
      StartLook two;
      two.Feed(c.start.data(), cut);
      two.Feed(c.start.data() + cut, c.start.size() - cut);
      two.Finish(c.textEnds);
      EXPECT_EQ(c.shown, two.Shown()) << "cut at " << cut;
    }
  }
}

// The rule on real text: the sample forum in each encoding, and every
// CP932 log of the tests' golden cases and fuzz seeds, none of which may
// be taken for EUC-JP.
TEST(EncodingRules, RealLogsAreToldApart) {
  const std::string sample = ReadFileBytes(std::string(DOVI_SOURCE_DIR) + "/samples/forum.log");
  ASSERT_FALSE(sample.empty());
  const std::string euc = ToEucJp(sample);
  const std::string utf8 = ToUtf8(sample);
  EXPECT_EQ(LogEncoding::kCp932, StartEncoding(sample.data(), sample.size(), true));
  EXPECT_EQ(LogEncoding::kEucJp, StartEncoding(euc.data(), euc.size(), true));
  EXPECT_EQ(LogEncoding::kUtf8, StartEncoding(utf8.data(), utf8.size(), true));
  // The golden cases' logs, and the fuzz seeds after their two settings
  // bytes, but for those saved in UTF-8 and EUC-JP.
  std::vector<std::string> logs;
  const std::string golden = std::string(DOVI_SOURCE_DIR) + "/tests/golden";
  for (const std::string& name : Entries(golden)) {
    const std::string log = ReadFileBytes(golden + "/" + name + "/log");
    if (!log.empty()) logs.push_back(log);
  }
  const std::string seeds = std::string(DOVI_SOURCE_DIR) + "/tests/fuzz/corpus/reading_loop";
  for (const std::string& name : Entries(seeds)) {
    if (name == "utf8" || name == "euc-jp") continue;
    const std::string seed = ReadFileBytes(seeds + "/" + name);
    if (seed.size() > 2) logs.push_back(seed.substr(2));
  }
  ASSERT_GT(logs.size(), 30u);
  int japanese = 0;
  for (const std::string& log : logs) {
    const std::string start = log.substr(0, std::min(log.find('\x1A'), kDetectBytes));
    EXPECT_EQ(LogEncoding::kCp932, StartEncoding(start.data(), start.size(), true)) << log;
    for (char b : start) {
      if (static_cast<unsigned char>(b) >= 0x80) {
        ++japanese;
        break;
      }
    }
  }
  // Most hold text beyond ASCII, which the rule had to reject.
  EXPECT_GT(japanese, 20);
}

// The rule of `auto` by code points, as the Unicode standard defines
// well-formed UTF-8: a sequence decodes to a scalar value of its length's
// range; a sequence cut where the look ends is well formed when some
// continuation completes it.
bool Utf8ByCodePoints(const std::string& text, bool textEnds) {
  const auto wellFormed = [](const unsigned char* s, size_t n) {
    const size_t length = s[0] < 0xC0 ? 0 : s[0] < 0xE0 ? 2 : s[0] < 0xF0 ? 3 : s[0] < 0xF8 ? 4 : 0;
    if (length == 0 || n != length) return false;
    uint32_t cp = s[0] & (0x7F >> length);
    for (size_t i = 1; i < n; ++i) {
      if ((s[i] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (s[i] & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    return cp >= least[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
  };
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  bool high = false;
  for (size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    high = true;
    const size_t length = s[i] < 0xE0 ? 2 : s[i] < 0xF0 ? 3 : 4;
    if (i + length <= n) {
      if (!wellFormed(s + i, length)) return false;
      i += length;
      continue;
    }
    if (textEnds) return false;
    // Cut by the end of the look: any completion that is well formed will do.
    const unsigned char tails[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF};
    bool completes = false;
    for (unsigned c = 0; c < 6 * 6 * 6 && !completes; ++c) {
      unsigned char seq[4];
      std::memcpy(seq, s + i, n - i);
      for (size_t k = n - i, code = c; k < length; ++k, code /= 6) seq[k] = tails[code % 6];
      completes = wellFormed(seq, length);
    }
    return completes;
  }
  return high;
}

TEST(EncodingRules, AutoAgreesWithTheCodePointsOnEveryShortSequence) {
  // Every lead byte with three bytes after it from the edges of the
  // continuation ranges and a few others, inside text, at the text's end
  // and at the end of the look, fed whole and in two pieces cut anywhere.
  const unsigned char after[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xE3};
  int disagreements = 0;
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned char b2 : after) {
      for (unsigned char b3 : after) {
        for (unsigned char b4 : after) {
          for (const char* tail : {"", "cd\r\n"}) {
            const std::string text = std::string("ab") + static_cast<char>(lead) +
                                     static_cast<char>(b2) + static_cast<char>(b3) +
                                     static_cast<char>(b4) + tail;
            for (size_t cutAt = 1; cutAt <= text.size(); ++cutAt) {
              const std::string look = text.substr(0, cutAt);
              for (bool textEnds : {false, true}) {
                const bool expected = Utf8ByCodePoints(look, textEnds);
                Utf8Check whole;
                whole.Feed(look.data(), look.size());
                whole.Finish(textEnds);
                bool wrong = whole.ReadAsUtf8() != expected;
                for (size_t piece = 1; piece < look.size() && !wrong; ++piece) {
                  Utf8Check pieces;
                  pieces.Feed(look.data(), piece);
                  pieces.Feed(look.data() + piece, look.size() - piece);
                  pieces.Finish(textEnds);
                  wrong = pieces.ReadAsUtf8() != expected;
                }
                if (wrong && ++disagreements <= 5) {
                  ADD_FAILURE() << "lead " << std::hex << lead << " then " << +b2 << " " << +b3
                                << " " << +b4 << ", " << std::dec << cutAt << " bytes looked at"
                                << (textEnds ? ", the text ends" : "");
                }
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(0, disagreements);
}

TEST(EncodingRules, AReportTellsItsEncodingByItsHeaderLine) {
  struct Case {
    const char* name;
    std::string report;
    bool utf8;
  };
  const std::string headerUtf8 = "No. ID       Handle           \xE5\x9B\x9E\xE6\x95\xB0\r\n";
  const std::string headerSjis = Sjis("No. ID       Handle           回数\r\n");
  const std::string asciiHeader = "No. ID       Handle          \r\n";
  const Case cases[] = {
      {"UTF-8 columns", "Dovi ver 1.30 (x)\r\n" + headerUtf8 + "---\r\n", true},
      {"CP932 columns", "Dovi ver 1.30 (x)\r\n" + headerSjis + "---\r\n", false},
      {"CP932 columns under a UTF-8 path", "Dovi ver 1.30 (\xE6\xBC\xA2)\r\n" + headerSjis, false},
      {"UTF-8 columns under a CP932 path", "Dovi ver 1.30 (" + Sjis("漢") + ")\r\n" + headerUtf8,
       true},
      {"ASCII columns, UTF-8 handles", asciiHeader + "  1 ABC00001 \xE3\x81\x82\r\n", true},
      {"ASCII columns, CP932 handles", asciiHeader + "  1 ABC00001 " + Sjis("あ") + "\r\n", false},
      {"ASCII columns, ASCII handles", asciiHeader + "  1 ABC00001 abc\r\n", false},
      {"no header line", "abc\r\n\xE3\x81\x82\r\n", true},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, ReportIsUtf8(c.report.data(), c.report.size(), true));
  }
}

}  // namespace
