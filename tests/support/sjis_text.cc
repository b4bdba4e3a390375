/*
 * Builds random CP932 text from the draws of a Random, and holds the steps of two generators.
 * FillText brings a string to an exact size through AppendJapaneseText, which mixes kana, kanji,
 * punctuation, short ASCII words and numbers. Everything is appended to `out`, and each draw moves
 * the generator on, so the order of calls shapes the text.
 */
#include "tests/support/sjis_text.h"

#include <algorithm>

namespace sjis_text {

uint32_t Random::Spread(uint32_t lo, uint32_t hi) {
  uint32_t bits = 0;
  while ((hi >> bits) > 0) ++bits;
  // Drawing a power of two first favours small offsets: with lo 0 and hi 10, `top` is 1, 2, 4, 8
  // or 16, and sums of 11 to 15 become 10.
  const uint32_t top = 1u << Below(bits + 1);
  const uint32_t v = lo + Below(top);
  return v > hi ? hi : v;
}

// A state of 0 would stay 0 and give nothing but zeros.
uint64_t XorShiftRandom::Next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545F4914F6CDD1Dull;
}

SplitMixRandom::SplitMixRandom(uint64_t seed, uint64_t index, uint64_t salt) {
  state_ = seed * 0x9E3779B97F4A7C15ull ^ (index + 1) * 0xD1B54A32D192ED03ull ^
           (salt + 7) * 0x8CB92BA72F3D8DD7ull;
  for (int i = 0; i < 4; ++i) Next();
}

uint64_t SplitMixRandom::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void AppendHiragana(Random& r, std::string& out) {
  out += '\x82';
  out += static_cast<char>(0x9F + r.Below(0xF1 - 0x9F + 1));
}

void AppendKatakana(Random& r, std::string& out) {
  unsigned t = 0x40 + r.Below(0x96 - 0x40 + 1);
  if (t == 0x7F) t = 0x80;  // 7F is no trail byte
  out += '\x83';
  out += static_cast<char>(t);
}

void AppendKanji(Random& r, std::string& out) {
  // Level-1 kanji rows 88 9F to 98 72.
  const unsigned lead = 0x89 + r.Below(0x97 - 0x89 + 1);
  unsigned t = 0x40 + r.Below(0xFC - 0x40 + 1);
  if (t == 0x7F) t = 0x80;
  out += static_cast<char>(lead);
  out += static_cast<char>(t);
}

void AppendJapaneseText(Random& r, size_t bytes, std::string& out) {
  static const char* const kAsciiWords[] = {"OK",  "PC",  "CD",  "No.", "FAX",
                                            "TEL", "RAM", "BBS", "etc"};
  const size_t start = out.size();
  while (out.size() - start + 1 < bytes) {
    const uint32_t pick = r.Below(100);
    if (pick < 45) {
      AppendHiragana(r, out);
    } else if (pick < 75) {
      AppendKanji(r, out);
    } else if (pick < 85) {
      AppendKatakana(r, out);
    } else if (pick < 91) {
      out += "\x81\x41";  // 、
    } else if (pick < 95) {
      out += "\x81\x42";  // 。
    } else if (pick < 98 && out.size() > start) {
      out += kAsciiWords[r.Below(sizeof kAsciiWords / sizeof kAsciiWords[0])];
    } else if (out.size() > start) {
      out += std::to_string(1 + r.Below(2000));
    } else {
      // Picks from 95 up land here while nothing is written yet, so the text begins with a
      // two-byte character.
      AppendHiragana(r, out);
    }
  }
}

// `bytes` is the final size of `out`, not the amount added, so `out` must not be longer already.
void FillText(Random& r, size_t bytes, std::string& out) {
  // AppendJapaneseText overshoots what it is asked for by at most 2 bytes.
  while (out.size() + 8 < bytes)
    AppendJapaneseText(r, std::min<size_t>(bytes - out.size() - 4, 4096), out);
  out.append(bytes - out.size(), ' ');
}

}  // namespace sjis_text
