#include "engine/inputs/log_encoding.h"

#include <cstring>

namespace {

struct EncodingName {
  const char* text;
  LogEncoding value;
};
const EncodingName kEncodingNames[] = {{"cp932", LogEncoding::kCp932},
                                       {"utf-8", LogEncoding::kUtf8},
                                       {"euc-jp", LogEncoding::kEucJp},
                                       {"auto", LogEncoding::kAuto}};

// Past the runs of eight ASCII bytes from `p` on, taken a word at a time:
// where the first word with a byte above 7F, or fewer than eight bytes
// before `end`, begins.
inline const unsigned char* PastAsciiWords(const unsigned char* p, const unsigned char* end) {
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if ((word & 0x8080808080808080ull) != 0) break;
    p += 8;
  }
  return p;
}

}  // namespace

bool ParseLogEncoding(const char* name, LogEncoding* encoding) {
  for (const EncodingName& n : kEncodingNames) {
    if (std::strcmp(name, n.text) == 0) {
      *encoding = n.value;
      return true;
    }
  }
  return false;
}

const char* LogEncodingName(LogEncoding encoding) {
  for (const EncodingName& n : kEncodingNames) {
    if (n.value == encoding) return n.text;
  }
  return "cp932";
}

bool ParseReportEncoding(const char* name, ReportEncoding* encoding) {
  if (std::strcmp(name, "cp932") == 0) {
    *encoding = ReportEncoding::kCp932;
  } else if (std::strcmp(name, "utf-8") == 0) {
    *encoding = ReportEncoding::kUtf8;
  } else {
    return false;
  }
  return true;
}

void Utf8Check::Feed(const char* data, size_t size) {
  static const char kMark[] = "\xEF\xBB\xBF";
  // The mark's bytes so far; a byte that differs settles it.
  for (size_t i = 0; seen_ < 3 && i < size; ++i) {
    if (data[i] != kMark[seen_]) {
      seen_ = 3;
      break;
    }
    if (++seen_ == 3) mark_ = true;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* end = p + size;
  // The state in locals: stores through the text's bytes could otherwise
  // change the members for all the compiler knows.
  bool valid = valid_;
  bool multiByte = multiByte_;
  int need = need_;
  unsigned char low = low_, high = high_;
  while (p < end && valid) {
    const unsigned char b = *p;
    if (need > 0) {
      ++p;
      if (b < low || b > high) {
        valid = false;
        break;
      }
      --need;
      low = 0x80;
      high = 0xBF;
      continue;
    }
    if (b < 0x80) {
      p = PastAsciiWords(p + 1, end);
      continue;
    }
    multiByte = true;
    // A whole sequence of two or three bytes whose bytes after the lead
    // may be any of 80 to BF (most kana and kanji), at once.
    if (end - p >= 3 && (p[1] & 0xC0) == 0x80) {
      if (b >= 0xC2 && b <= 0xDF) {
        p += 2;
        continue;
      }
      if (b >= 0xE1 && b <= 0xEF && b != 0xED && (p[2] & 0xC0) == 0x80) {
        p += 3;
        continue;
      }
    }
    ++p;
    // The lead byte fixes the length and the range of the byte after it.
    // An invalid one counts too: the text then is no UTF-8 anyway.
    int length;
    unsigned first, last;
    if (Utf8Lead(b, &length, &first, &last)) {
      need = length - 1;
      low = static_cast<unsigned char>(first);
      high = static_cast<unsigned char>(last);
    } else {
      valid = false;
    }
  }
  valid_ = valid;
  multiByte_ = multiByte;
  need_ = need;
  low_ = low;
  high_ = high;
}

void Utf8Check::Finish(bool textEnds) {
  if (textEnds && need_ > 0) valid_ = false;
}

void EucJpCheck::Feed(const char* data, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* end = p + size;
  bool valid = valid_;
  int need = need_;
  unsigned char lead = lead_;
  int64_t characters = characters_, hiragana = hiragana_;
  while (p < end && valid) {
    const unsigned char b = *p++;
    if (need > 0) {
      // Every byte after a lead is A1-FE, except a half-width katakana's
      // (A1-DF).
      const bool fits = lead == 0x8E ? b >= 0xA1 && b <= 0xDF : b >= 0xA1 && b <= 0xFE;
      if (!fits) {
        valid = false;
        break;
      }
      if (--need == 0 && lead != 0x8E) {
        ++characters;
        if (lead == 0xA4 && b <= 0xF3) ++hiragana;
      }
      continue;
    }
    if (b < 0x80) {
      p = PastAsciiWords(p, end);
      continue;
    }
    // A whole two-byte character at once, where it is there.
    if (b >= 0xA1 && b <= 0xFE && p < end && *p >= 0xA1 && *p <= 0xFE) {
      ++characters;
      if (b == 0xA4 && *p <= 0xF3) ++hiragana;
      ++p;
      continue;
    }
    if (b == 0x8E) {
      need = 1;
    } else if (b == 0x8F) {
      need = 2;
    } else if (b >= 0xA1 && b <= 0xFE) {
      need = 1;
    } else {
      valid = false;
      break;
    }
    lead = b;
  }
  valid_ = valid;
  need_ = need;
  lead_ = lead;
  characters_ = characters;
  hiragana_ = hiragana;
}

void EucJpCheck::Finish(bool textEnds) {
  if (textEnds && need_ > 0) valid_ = false;
}

LogEncoding StartEncoding(const char* data, size_t size, bool textEnds) {
  StartLook look;
  look.Feed(data, size);
  look.Finish(textEnds);
  return look.Shown();
}

bool StartsAsUtf8(const char* data, size_t size, bool textEnds) {
  Utf8Check check;
  check.Feed(data, size);
  check.Finish(textEnds);
  return check.ReadAsUtf8();
}

bool ReportIsUtf8(const char* data, size_t size, bool textEnds) {
  size_t start = 0;
  while (start < size) {
    const void* lf = std::memchr(data + start, '\n', size - start);
    const size_t end =
        lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
    if (end - start >= 3 && std::memcmp(data + start, "No.", 3) == 0) {
      Utf8Check check;
      check.Feed(data + start, end - start);
      // A header line cut by the end of what was read may go on.
      check.Finish(lf != nullptr || textEnds);
      // Any byte above 7F counts as the start of a multi-byte sequence,
      // so only a line of ASCII gets past here.
      if (check.multiByte()) return check.valid();
      break;
    }
    if (lf == nullptr) break;
    start = end + 1;
  }
  return StartsAsUtf8(data, size, textEnds);
}
