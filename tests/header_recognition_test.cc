// Header recognition, driven through whole runs: which lines start a
// message, and which ID and handle they give.
#include "engine/reading/header_recognition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/reading/byte_masks.h"
#include "engine/reading/header_chunk.h"
#include "tests/engine_fixture.h"

namespace {

struct Seen {
  std::string id, handle;
  int times;
};

std::vector<Seen> PostersOf(const std::string& log, int hpTitleHandle = 1, int hpColon = 1) {
  TempDir dir;
  std::string in = dir.Write("forum.log", log);
  auto engine = MakeEngine();
  engine->m_settings = NoColumns();
  engine->m_settings.HP_T_H = hpTitleHandle;
  engine->m_settings.HP_colon = hpColon;
  EXPECT_EQ(1, engine->Run(in.c_str(), dir.File("report.txt").c_str(), nullptr));
  std::vector<Seen> seen;
  for (int i = 0; i < engine->m_posterCount; ++i)
    seen.push_back(
        {engine->m_posters[i].id, engine->m_posters[i].handle, engine->m_posters[i].times});
  return seen;
}

// The handle an HP header with `text` from position 37 gives.
std::string HpHandle(const std::string& text, int hpTitleHandle) {
  std::vector<Seen> seen = PostersOf(HpHeader("ABC01234", text), hpTitleHandle);
  if (seen.size() != 1) {
    ADD_FAILURE() << "no header recognised for text " << text;
    return "<none>";
  }
  EXPECT_EQ("ABC01234", seen[0].id);
  return seen[0].handle;
}

TEST(HpHeader, HandleRules) {
  struct Case {
    std::string text;         // from position 37, UTF-8, before its LF
    std::string titleHandle;  // HP_T_H non-zero
    std::string handleTitle;  // HP_T_H 0
  };
  const Case cases[] = {
      {"Tanuki：sample", "Tanuki", "Tanuki"},
      {"RE:はなこ：質問です", "はなこ", "はなこ"},
      {"タイトル／はなこ", "はなこ", "タイトル"},
      {"RE:Tanuki／sample title", "sample title", "Tanuki"},
      {"RE^2:Kitsune/hello", "hello", "Kitsune"},
      {"#12 Kitsune/hello", "hello", "Kitsune"},
      {"Re:Kitsune/hello", "Re", "Re"},
      {"#3 Kitsune", "#3", "#3"},
      {"RE:Tanuki sample", "RE:Tanuki", "RE:Tanuki"},
      {"#1234 abc", "#1234", "#1234"},
      {"x/ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNO", "x"},
      {"a/", "", "a"},
      {"0123456789abcdefg:x", "0123456789abcdef", "0123456789abcdef"},
      // Chains of prefixes are skipped whole.
      {"RE:RE:Tanuki/topic", "topic", "Tanuki"},
      {"RE:#2 Tanuki/topic", "topic", "Tanuki"},
      {"re^12:Tanuki/topic", "topic", "Tanuki"},
      // Mixed case and a blank after RE are ordinary text.
      {"rE:Tanuki", "rE", "rE"},
      {"RE Tanuki/x", "x", "RE Tanuki"},
      {"#x Tanuki/t", "t", "#x Tanuki"},
      // A separator at position 0 never counts; the last slash wins.
      {":Tanuki", ":Tanuki", ":Tanuki"},
      {"/a/b/c", "c", "/a"},
      // 16 bytes before a colon is the longest handle.
      {"0123456789abcdef:x", "0123456789abcdef", "0123456789abcdef"},
      // Nothing at all after the prefixes.
      {"RE:", "RE:", "RE:"},
      {"#999", "#999", "#999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Sjis(c.titleHandle), HpHandle(Sjis(c.text), 1));
    EXPECT_EQ(Sjis(c.handleTitle), HpHandle(Sjis(c.text), 0));
  }
}

TEST(HpHeader, ByteRulesAndLimits) {
  // A full-width slash is matched byte by byte: 83 81 5E is a katakana
  // character followed by "^", yet it holds the bytes of "／" from its
  // second byte on.
  EXPECT_EQ("xy", HpHandle("ab\x83\x81\x5Exy", 1));
  EXPECT_EQ("ab\x83", HpHandle("ab\x83\x81\x5Exy", 0));
  // Any value of HP_T_H other than 0 means title then handle.
  EXPECT_EQ("b", PostersOf(HpHeader("ABC01234", "a/b"), -7)[0].handle);
  // HP_colon changes nothing: the colon rule always comes first.
  for (int colon : {0, 1, 2})
    EXPECT_EQ("a", PostersOf(HpHeader("ABC01234", "a:b/c"), 1, colon)[0].handle);

  // 38 bytes with the LF at position 37: a header with an empty handle.
  std::string shortest = HpHeader("ABC01234", "");
  ASSERT_EQ(38u, shortest.size());
  std::vector<Seen> seen = PostersOf(shortest);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("", seen[0].handle);
  // 37 bytes and no LF (the last line of a log): no header.
  EXPECT_TRUE(PostersOf(shortest.substr(0, 37)).empty());
  // A blank at 37 gives an empty handle from the fallback.
  EXPECT_EQ("", HpHandle(" Tanuki", 1));

  // A chunk cut at 80 bytes has no LF: the handle after the slash loses
  // its last real byte.
  std::string text = std::string(37, 'x') + "/hello";
  std::string line = HpHeader("ABC01234", text);
  ASSERT_EQ(81u, line.size());
  EXPECT_EQ("hell", PostersOf(line)[0].handle);

  // The fixed bytes must be exactly in place.
  std::string good = HpHeader("ABC01234", "Tanuki");
  std::string bad[] = {good, good, good, good};
  bad[0][2] = 'x';   // a digit missing
  bad[1][5] = '(';   // not "  ["
  bad[2][20] = ')';  // not "]  "
  bad[3][22] = '_';
  for (const std::string& b : bad) EXPECT_TRUE(PostersOf(b).empty()) << b;
  // Bytes 6 to 19 and 31 to 36 are not examined.
  std::string any = good;
  for (size_t i = 6; i <= 19; ++i) any[i] = '\x82';
  for (size_t i = 31; i <= 36; ++i) any[i] = '#';
  EXPECT_EQ("Tanuki", PostersOf(any)[0].handle);
}

TEST(NumberedHeader, Layout) {
  std::string example = "00012/00345 ABC01234  Tanuki            sample\n";
  std::vector<Seen> seen = PostersOf(example + "skip one\nskip two\n");
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("ABC01234", seen[0].id);
  EXPECT_EQ("Tanuki          ", seen[0].handle);

  // 39 bytes with the LF is no header, 40 bytes is.
  std::string forty = "00012/00345 ABC01234  Tanuki          x\n";
  ASSERT_EQ(40u, forty.size());
  EXPECT_EQ(1u, PostersOf(forty).size());
  EXPECT_TRUE(PostersOf(forty.substr(0, 38) + "\n").empty());

  // Position 20 may hold anything; an all-blank handle field is 16 blanks.
  std::string odd = "00001/00002 ABC01234\x8F                  zz\n";
  seen = PostersOf(odd);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(std::string(16, ' '), seen[0].handle);

  // A hyphen for the slash fails both layouts.
  EXPECT_TRUE(PostersOf("00012-00345 ABC01234  Tanuki            sample\n").empty());
  // So does a missing blank at 11 or 21, or a non-digit.
  EXPECT_TRUE(PostersOf("00012/00345_ABC01234  Tanuki            sample\n").empty());
  EXPECT_TRUE(PostersOf("00012/00345 ABC01234 _Tanuki            sample\n").empty());
  EXPECT_TRUE(PostersOf("0001a/00345 ABC01234  Tanuki            sample\n").empty());
}

TEST(NumberedHeader, IdIsTakenWholeBlanksIncluded) {
  std::string log = NumberedHeader(1, "ABC0123 ", "one") + "a\n" +
                    NumberedHeader(2, "ABC01234", "two") + "b\n" +
                    NumberedHeader(3, "ABC0123 ", "three") + "c\n";
  std::vector<Seen> seen = PostersOf(log);
  ASSERT_EQ(2u, seen.size());
  // Two messages for the ID with the blank, ranked first.
  EXPECT_EQ("ABC0123 ", seen[0].id);
  EXPECT_EQ(2, seen[0].times);
  EXPECT_EQ("three           ", seen[0].handle);  // the latest handle
  EXPECT_EQ("ABC01234", seen[1].id);
}

// The fast recognition of the reading loop, with each processor's masks,
// against the readable parser on chunks made of the bytes the rules look
// at: prefixes, separators, lead bytes, digits, blanks, NULs. The buffer
// past a chunk's NUL holds more of the same, which must change nothing.
TEST(FastRecognition, AgreesWithTheReadableParser) {
  std::mt19937 rng(20261220);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const std::string alphabet[] = {"R", "E", "r", "e", ":", "^", "#", "/", "\x81", "\x46", "\x5E",
                                  " ", "\n", "0", "7", "9", "x", "\x82", "RE:", "re^", "#1",
                                  "\x81\x46", "\x81\x5E", std::string(1, '\0'),
                                  // Chains of title prefixes, digits after "^" and "#" among them.
                                  "RE^", "#123", "12", "RE:RE:"};
  auto engine = MakeEngine();
  int headers[2] = {0, 0};
  for (int round = 0; round < 200000; ++round) {
    char line[kChunkBufferSize];
    for (char& c : line) c = alphabet[pick(sizeof alphabet / sizeof alphabet[0])][0];
    std::string chunk;
    if (pick(4) == 0) {
      chunk = "00012/00345 ABC01234  Tanuki            sample";
    } else {
      chunk = "123  [90/01/01 00:13]  TKV08871( 16) ";
    }
    // A fixed byte damaged now and then.
    if (pick(8) == 0) chunk[pick(chunk.size())] = alphabet[pick(24)][0];
    const size_t length = 30 + pick(51);
    while (chunk.size() < length) chunk += alphabet[pick(sizeof alphabet / sizeof alphabet[0])];
    chunk.resize(length);
    if (length < 80 && pick(3) != 0) chunk.back() = '\n';
    std::memcpy(line, chunk.data(), chunk.size());
    line[chunk.size()] = '\0';
    const size_t counted = std::strlen(line);
    if (counted < kHeaderMinLength || !IsDigit(line[0])) continue;

    char wantId[9] = {}, wantHandle[17] = {};
    const int want = engine->IsHeaderLine(line, wantId, wantHandle);
    for (int hpTitleFirst : {0, 1}) {
      engine->m_settings.HP_T_H = hpTitleFirst;
      const int readable = engine->IsHeaderLine(line, wantId, wantHandle);
      ASSERT_EQ(want, readable);
      auto check = [&](HeaderLayout got, const char* id, const char* handle, const char* masks) {
        SCOPED_TRACE(std::string(masks) + ", HP_T_H " + std::to_string(hpTitleFirst) + ": " +
                     std::string(line, counted));
        ASSERT_EQ(readable != 0, got != kNotHeader);
        if (got == kNotHeader) return;
        EXPECT_STREQ(wantId, id);
        EXPECT_STREQ(wantHandle, handle);
        // The record takes all 17 bytes: the rest is zero-filled.
        for (size_t i = std::strlen(handle); i < 17; ++i) ASSERT_EQ('\0', handle[i]);
        ++headers[got];
      };
      char id[9], handle[17];
      std::memset(handle, 'Z', sizeof handle);
      check(RecognizeHeaderChunk(line, counted, hpTitleFirst, id, handle), id, handle, "baseline");
      // Read where the chunk lies in the window: a CR LF there, which the
      // chunk buffer holds as LF, and other bytes after it.
      char window[kChunkBufferSize + 16];
      for (char& c : window) c = alphabet[pick(sizeof alphabet / sizeof alphabet[0])][0];
      std::memcpy(window, line, counted);
      const bool crlf = line[counted - 1] == '\n' && pick(2) == 0;
      if (crlf) {
        window[counted - 1] = '\r';
        window[counted] = '\n';
      }
      std::memset(handle, 'Z', sizeof handle);
      check(RecognizeHeaderChunkWith<header_chunk::TextBytesBaseline>(counted, hpTitleFirst, id,
                                                                      handle, window, crlf),
            id, handle, "baseline, in the window");
#if defined(DOVI_HAVE_AVX2_PATH)
      if (ProcessorHas(VectorSet::kAvx2)) {
        std::memset(handle, 'Z', sizeof handle);
        check(RecognizeHeaderChunkAvx2(counted, hpTitleFirst, id, handle, line, false), id, handle,
              "AVX2");
        std::memset(handle, 'Z', sizeof handle);
        check(RecognizeHeaderChunkAvx2(counted, hpTitleFirst, id, handle, window, crlf), id, handle,
              "AVX2, in the window");
      }
      if (ProcessorHas(VectorSet::kAvx512)) {
        std::memset(handle, 'Z', sizeof handle);
        check(RecognizeHeaderChunkAvx512(counted, hpTitleFirst, id, handle, line, false), id,
              handle, "AVX-512");
        std::memset(handle, 'Z', sizeof handle);
        check(RecognizeHeaderChunkAvx512(counted, hpTitleFirst, id, handle, window, crlf), id,
              handle, "AVX-512, in the window");
      }
#endif
    }
  }
  // Both layouts were met often enough to mean something.
  EXPECT_GT(headers[kNumberedLayout], 1000);
  EXPECT_GT(headers[kHpLayout], 10000);
}

}  // namespace
