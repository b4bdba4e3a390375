// Random Shift-JIS (CP932) text for generated logs: hiragana, katakana,
// level-1 kanji and punctuation, drawn from seeded generators that give
// the same numbers on every platform, so that a log is written again byte
// for byte from its seed. Used by the benchmark's log generator and by the
// case writer of the build comparison; it needs nothing of the engine.
#ifndef DOVI_TESTS_SUPPORT_SJIS_TEXT_H
#define DOVI_TESTS_SUPPORT_SJIS_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sjis_text {

// A seeded source of 64-bit numbers and the draws made from them.
class Random {
 public:
  virtual ~Random() = default;
  virtual uint64_t Next() = 0;
  // Uniform in [0, n); n > 0.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
  // Uniform in [lo, hi].
  uint32_t Between(uint32_t lo, uint32_t hi) { return lo + Below(hi - lo + 1); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  // Roughly log-uniform in [lo, hi]: small values as often as large ones.
  uint32_t Spread(uint32_t lo, uint32_t hi);
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(static_cast<uint32_t>(v.size()))];
  }
};

// xorshift64*: fast and good enough for text; the benchmark's logs.
class XorShiftRandom final : public Random {
 public:
  explicit XorShiftRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() override;

 private:
  uint64_t state_;
};

// splitmix64, seeded by several numbers (a case's seed, its index and a
// salt), so that each case has a stream of its own.
class SplitMixRandom final : public Random {
 public:
  SplitMixRandom(uint64_t seed, uint64_t index, uint64_t salt = 0);
  uint64_t Next() override;

 private:
  uint64_t state_;
};

// One double-byte character of the class, lead and trail byte.
void AppendHiragana(Random& r, std::string& out);
void AppendKatakana(Random& r, std::string& out);
void AppendKanji(Random& r, std::string& out);

// About `bytes` bytes of Japanese-like text with no line end: kana and
// kanji in runs, punctuation, now and then an ASCII word or a number. It
// holds from one byte less than `bytes` to two bytes more (nothing for
// fewer than 2), and never starts with a digit, so that a body line is
// never taken for a header.
void AppendJapaneseText(Random& r, size_t bytes, std::string& out);

// Japanese-like text until `out` is `bytes` long, padded with blanks for
// the last few bytes so that no double-byte character is cut.
void FillText(Random& r, size_t bytes, std::string& out);

}  // namespace sjis_text

#endif  // DOVI_TESTS_SUPPORT_SJIS_TEXT_H
