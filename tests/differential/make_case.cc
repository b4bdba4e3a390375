// Writes the inputs of one case of scripts/compare-builds.sh, which runs two
// builds of dovi-cli on them and compares what they write. The logs are
// random and nasty on purpose: both header layouts and near misses, IDs
// with blanks, handles cut inside a double-byte character, lines around
// the 80-byte chunk, every line end and none, NUL and 1A bytes, lines
// longer than any buffer, more IDs than the poster table holds, now and
// then a log large enough to be read in parts, logs in UTF-8 or EUC-JP,
// aliases and exclusions, other table sizes and several logs read as one,
// now and then a table of tens of thousands of posters, and every form of
// the ranking: the text report and each export.
//
//   dovi-diff-case case SEED INDEX DIR
//       writes DIR/log, DIR/log2 (sometimes), DIR/args-a, DIR/args-b,
//       DIR/args-c (one argument per line, INPUT and OUTPUT not included;
//       further logs to read before INPUT may end them), DIR/aliases
//       (sometimes),
//       DIR/junk (sometimes) and DIR/plan (shell assignments saying which
//       previous report each run compares with, see compare-builds.sh)
//   dovi-diff-case damage SEED INDEX SALT REPORT OUT
//       writes a copy of REPORT edited the ways a hand or an editor does
//
// Everything depends only on SEED and INDEX (and SALT), so a case that
// differs can be written again from its numbers.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/sjis_text.h"

namespace {

using Rng = sjis_text::SplitMixRandom;
using sjis_text::AppendHiragana;
using sjis_text::AppendKanji;

// --- Text ------------------------------------------------------------------

// A double-byte character whose trail byte is 81 or whose lead byte is 81:
// the bytes that full-width separators are matched on.
void Tricky(Rng& r, std::string& out) {
  static const char* const kChars[] = {"\x83\x81", "\x81\x81", "\x81\x46", "\x81\x5E",
                                       "\x83\x5E", "\x81\x40", "\x82\x81", "\x90\x2F"};
  out += kChars[r.Below(8)];
}

// About n bytes of text with no line end: kana, kanji, ASCII words,
// digits, separators. May end one byte past n to finish a character.
void Text(Rng& r, size_t n, std::string& out, bool ascii = false) {
  static const char* const kWords[] = {"ok", "RE:", "re",  "No.", "ID",    "/",   ":",   "#1",
                                       " ",  "  ",  "]  ", "  [", "00001", "123", "abc", "Tanuki"};
  size_t start = out.size();
  while (out.size() - start < n) {
    uint32_t k = r.Below(100);
    if (ascii || k < 30) {
      out += static_cast<char>(r.Between(0x20, 0x7E));
    } else if (k < 55) {
      AppendHiragana(r, out);
    } else if (k < 75) {
      AppendKanji(r, out);
    } else if (k < 82) {
      Tricky(r, out);
    } else if (k < 97) {
      out += kWords[r.Below(16)];
    } else {
      out += static_cast<char>(r.Between(0x80, 0xFF));  // a stray byte
    }
  }
}

std::string TextOf(Rng& r, size_t n) {
  std::string s;
  Text(r, n, s);
  return s;
}

// --- Posters -----------------------------------------------------------------

struct Poster {
  std::string id;      // 8 bytes
  std::string handle;  // 0 to 24 bytes
};

std::string Base36(uint32_t v, int digits) {
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v /= 36)
    s[static_cast<size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
  return s;
}

std::vector<Poster> MakePosters(Rng& r, uint32_t count) {
  std::vector<Poster> posters(count);
  for (uint32_t i = 0; i < count; ++i) {
    Poster& p = posters[i];
    std::string tag = Base36(i, 4);  // keeps the IDs distinct
    uint32_t kind = r.Below(100);
    if (kind < 60) {
      p.id = std::string(1, static_cast<char>('A' + r.Below(26))) +
             static_cast<char>('A' + r.Below(26)) + static_cast<char>('A' + r.Below(26)) + "0" +
             tag;
    } else if (kind < 72) {
      // Blanks inside or at the end, as guests' IDs have.
      p.id =
          tag + (r.Chance(50) ? "    "
                              : "  " + std::string(1, static_cast<char>('a' + r.Below(26))) + " ");
      if (r.Chance(30)) std::swap(p.id[0], p.id[5]);
    } else if (kind < 80) {
      p.id = tag;
      AppendKanji(r, p.id);
      AppendHiragana(r, p.id);
    } else if (kind < 86) {
      // A lead byte at the end: the ID ends inside a character.
      p.id = "\x82\xA0" + tag + "\x82" + static_cast<char>('a' + r.Below(26));
    } else if (kind < 92) {
      p.id = tag + "*" + static_cast<char>(r.Between(0x21, 0x7E)) + "\t" +
             static_cast<char>(r.Between(0x80, 0xFF));
    } else {
      p.id = "GUEST" + tag.substr(1);
    }
    p.id.resize(8, ' ');
    uint32_t h = r.Below(100);
    if (h < 35) {
      size_t n = r.Between(1, 12);
      for (size_t c = 0; c < n; ++c)
        p.handle += static_cast<char>(c == 0 ? 'A' + r.Below(26) : 'a' + r.Below(26));
    } else if (h < 70) {
      size_t n = r.Between(1, 11);
      for (size_t c = 0; c < n; ++c) {
        if (r.Chance(60))
          AppendHiragana(r, p.handle);
        else
          AppendKanji(r, p.handle);
      }
    } else if (h < 80) {
      // Odd lengths: a 16-byte field cuts the last character in two.
      p.handle = "a";
      for (int c = 0; c < 9; ++c) AppendKanji(r, p.handle);
    } else if (h < 88) {
      p.handle = TextOf(r, r.Between(0, 24));
    } else if (h < 94) {
      p.handle = "";
    } else {
      p.handle = "  " + TextOf(r, r.Between(1, 8));
    }
    if (p.handle.size() > 24) p.handle.resize(24);
  }
  return posters;
}

// Picks posters so that a few write much and many write little.
uint32_t PickPoster(Rng& r, uint32_t count) {
  if (r.Chance(50)) return r.Below(count);
  uint32_t span = r.Spread(1, count);
  return r.Below(span);
}

// --- Logs --------------------------------------------------------------------

enum EolMode { kLf, kCrLf, kMixed, kCrOnly, kNoEol };

struct LogStyle {
  EolMode eol = kLf;
  uint32_t numberedShare = 50;  // percent of headers in the numbered layout
  uint32_t nearMissShare = 5;   // percent of headers damaged by one byte
  uint32_t maxBodyLines = 8;
  uint32_t longLineShare = 1;  // per mille of body lines longer than 4 KiB
  bool hugeLines = false;      // some body lines over 64 KiB
};

class LogWriter {
 public:
  LogWriter(Rng& r, const LogStyle& style, std::string& out) : r_(r), style_(style), out_(out) {}

  void Eol() {
    switch (style_.eol) {
      case kLf: out_ += '\n'; break;
      case kCrLf: out_ += "\r\n"; break;
      case kCrOnly: out_ += '\r'; break;
      case kNoEol: break;
      case kMixed: {
        uint32_t k = r_.Below(100);
        if (k < 45)
          out_ += '\n';
        else if (k < 80)
          out_ += "\r\n";
        else if (k < 92)
          out_ += '\r';
        else if (k < 97)
          out_ += "\r\r\n";
        else
          out_ += "\n\r";
        break;
      }
    }
  }

  void Line(const std::string& text) {
    out_ += text;
    Eol();
  }

  std::string NumberedHeader(const Poster& p, uint32_t number) {
    char head[16];
    std::snprintf(head, sizeof head, "%05u/%05u ", number % 100000,
                  r_.Chance(50) ? 0u : r_.Below(100000));
    std::string s = head;
    s += p.id;
    uint32_t flag = r_.Below(100);
    s += flag < 80 ? ' ' : flag < 90 ? '*' : static_cast<char>(r_.Between(0x21, 0xFF));
    s += ' ';
    std::string field = p.handle;
    if (field.size() < 16 && r_.Chance(92)) field.resize(16, ' ');
    if (field.size() > 16) field.resize(16);
    s += field;
    uint32_t tail = r_.Below(100);
    if (tail < 70) {
      char date[24];
      std::snprintf(date, sizeof date, " %02u/%02u/%02u %02u:%02u", 90 + r_.Below(10),
                    1 + r_.Below(12), 1 + r_.Below(28), r_.Below(24), r_.Below(60));
      s += date;
    } else if (tail < 85) {
      Text(r_, r_.Between(0, 80), s);
    }
    return s;
  }

  std::string HpText(const Poster& p) {
    static const std::vector<std::string> kPrefixes = {
        "RE:",    "re:", "RE^2:", "re^12x", "RE^", "#1 ",    "#12 ", "#123 ",
        "#1234 ", "Re:", "RE ",   "# ",     "#",   "RE:RE:", "rE:"};
    std::string t;
    uint32_t prefixes = r_.Chance(60) ? 0 : r_.Between(1, 3);
    for (uint32_t i = 0; i < prefixes; ++i) t += r_.Pick(kPrefixes);
    std::string title = TextOf(r_, r_.Spread(0, 40));
    static const char* const kColons[] = {":", "\x81\x46"};
    static const char* const kSlashes[] = {"/", "\x81\x5E"};
    switch (r_.Below(8)) {
      case 0: t += p.handle + kColons[r_.Below(2)] + title; break;
      case 1: t += title + kSlashes[r_.Below(2)] + p.handle; break;
      case 2: t += p.handle + kSlashes[r_.Below(2)] + title; break;
      case 3: t += p.handle + " " + title; break;
      case 4: t += p.handle; break;
      case 5:
        t += title + kColons[r_.Below(2)] + p.handle + kSlashes[r_.Below(2)] + TextOf(r_, 4);
        break;
      case 6: t += title + kSlashes[r_.Below(2)]; break;
      default: t += TextOf(r_, r_.Spread(0, 60)); break;
    }
    return t;
  }

  std::string HpHeader(const Poster& p, uint32_t number) {
    char head[8];
    std::snprintf(head, sizeof head, "%03u  [", number % 1000);
    std::string s = head;
    if (r_.Chance(85)) {
      char stamp[24];
      std::snprintf(stamp, sizeof stamp, "%02u/%02u/%02u %02u:%02u", 90 + r_.Below(10),
                    1 + r_.Below(12), 1 + r_.Below(28), r_.Below(24), r_.Below(60));
      s += stamp;
    } else {
      std::string any = TextOf(r_, 14);
      any.resize(14, 'x');
      s += any;
    }
    s += "]  ";
    s += p.id;
    if (r_.Chance(85)) {
      char count[8];
      std::snprintf(count, sizeof count, "(%3u) ", r_.Below(1000));
      s += count;
    } else {
      std::string any = TextOf(r_, 6);
      any.resize(6, ' ');
      s += any;
    }
    s += HpText(p);
    return s;
  }

  // One byte off at a place that decides, or one byte short.
  void NearMiss(std::string& header, bool numbered) {
    static const size_t kNumberedPlaces[] = {0, 3, 4, 5, 6, 10, 11, 21};
    static const size_t kHpPlaces[] = {0, 2, 3, 4, 5, 20, 21, 22};
    uint32_t k = r_.Below(10);
    if (k < 3) {
      header.resize(numbered ? 39 : 37, ' ');
      if (r_.Chance(30)) header.resize(numbered ? 40 : 38, ' ');  // just long enough
      return;
    }
    size_t at = numbered ? kNumberedPlaces[r_.Below(8)] : kHpPlaces[r_.Below(8)];
    static const char kBytes[] = {'/', ' ', '[', ']', '-', '0', 'O', '\x82', '\t', '\0'};
    if (at < header.size()) header[at] = kBytes[r_.Below(10)];
  }

  void Header(const Poster& p, uint32_t number) {
    bool numbered = r_.Below(100) < style_.numberedShare;
    std::string h = numbered ? NumberedHeader(p, number) : HpHeader(p, number);
    if (r_.Below(100) < style_.nearMissShare) NearMiss(h, numbered);
    Line(h);
    if (numbered && r_.Chance(85)) {
      // The subject line and the blank line that the header takes with it.
      std::string subject = "  \x8C\x8F\x96\xBC  ";
      Text(r_, r_.Spread(0, 60), subject);
      Line(subject);
      Line("");
    }
  }

  void BodyLine(const std::vector<Poster>& posters) {
    uint32_t k = r_.Below(1000);
    std::string s;
    if (k < 100) {
      // blank
    } else if (k < 250) {
      static const size_t kEdges[] = {77,  78,  79,  80,  81,  82,  158,
                                      159, 160, 161, 239, 240, 241, 320};
      size_t n = kEdges[r_.Below(14)];
      Text(r_, n, s, r_.Chance(50));
      s.resize(n, 'x');
      // The length counts the line feed; the text is one byte shorter.
      s.pop_back();
    } else if (k < 550) {
      Text(r_, r_.Between(1, 30), s);
    } else if (k < 900) {
      Text(r_, r_.Between(30, 100), s);
    } else if (k < 940) {
      Text(r_, r_.Between(100, 400), s);
    } else if (k < 960) {
      // A header layout inside a long line, where a chunk starts.
      s.assign(80 * r_.Between(1, 3) - (r_.Chance(20) ? 1 : 0), 'y');
      const Poster& p = posters[PickPoster(r_, static_cast<uint32_t>(posters.size()))];
      s += r_.Chance(50) ? NumberedHeader(p, 1) : HpHeader(p, 2);
    } else if (k < 975) {
      // Starts with digits and blanks like a header, and is none.
      char lead[32];
      std::snprintf(lead, sizeof lead, "%05u/%05u", r_.Below(100000), r_.Below(100000));
      s = lead;
      Text(r_, r_.Between(0, 40), s);
    } else if (k < 975 + style_.longLineShare) {
      Text(r_, r_.Between(4096, style_.hugeLines ? 200000 : 20000), s, true);
    } else {
      s = "> ";
      Text(r_, r_.Between(1, 70), s);
    }
    Line(s);
  }

  void Message(const std::vector<Poster>& posters, uint32_t number) {
    Header(posters[PickPoster(r_, static_cast<uint32_t>(posters.size()))], number);
    uint32_t lines = r_.Below(style_.maxBodyLines + 1);
    for (uint32_t i = 0; i < lines; ++i) BodyLine(posters);
    if (r_.Chance(80)) Line("");
  }

 private:
  Rng& r_;
  const LogStyle& style_;
  std::string& out_;
};

// Bytes that the text-mode reader treats specially, put in at random.
void Sprinkle(Rng& r, std::string& log, bool allowEnd) {
  if (log.empty()) return;
  if (r.Chance(15)) {
    for (uint32_t i = r.Spread(1, 50); i > 0; --i)
      log[r.Below(static_cast<uint32_t>(log.size()))] = '\0';
  }
  if (r.Chance(10)) {
    for (uint32_t i = r.Spread(1, 30); i > 0; --i)
      log[r.Below(static_cast<uint32_t>(log.size()))] = static_cast<char>(r.Below(256));
  }
  if (r.Chance(10)) {
    for (uint32_t i = r.Spread(1, 20); i > 0; --i)
      log[r.Below(static_cast<uint32_t>(log.size()))] = '\r';
  }
  if (allowEnd && r.Chance(8)) log[r.Below(static_cast<uint32_t>(log.size()))] = '\x1A';
}

// A log of 8 MiB or more is read in parts that begin near size / p * i
// for p parts (up to 8, by the processors), each moved on to a line start
// that it is safe to begin at. Around each such place for every p, bytes
// that make the cut hard: runs of numbered headers (which take the two
// chunks after them), a CR LF split by the place, lines with no LF for
// longer than the search looks, NUL and 1A bytes, chunk-long lines, lone
// CRs. `anchor` is the offset in the returned text meant to land on the
// place.
std::string CutTrouble(Rng& r, const std::vector<Poster>& posters, bool allowEnd, size_t* anchor) {
  std::string c;
  LogStyle style;
  style.eol = r.Chance(50) ? kCrLf : r.Chance(50) ? kLf : kMixed;
  LogWriter w(r, style, c);
  auto poster = [&]() -> const Poster& {
    return posters[PickPoster(r, static_cast<uint32_t>(posters.size()))];
  };
  std::vector<size_t> starts;  // line starts, the usual anchors
  auto mark = [&] { starts.push_back(c.size()); };
  uint32_t kind = r.Below(allowEnd ? 10 : 9);
  switch (kind) {
    case 0:  // numbered headers back to back, with and without their lines
      for (uint32_t j = r.Between(3, 8); j > 0; --j) {
        mark();
        w.Line(w.NumberedHeader(poster(), j));
        if (r.Chance(50)) {
          mark();
          w.Line("  \x8C\x8F\x96\xBC  x");
          mark();
          w.Line("");
        }
        // A body, so that a chunk counted wrongly is not hidden in the
        // one that every message gives back.
        for (uint32_t k = r.Below(4); k > 0; --k) {
          mark();
          w.Line(TextOf(r, r.Between(0, 60)));
        }
      }
      break;
    case 1:  // CR and LF on either side of the place
      for (uint32_t j = 0; j < 6; ++j) {
        mark();
        w.Line(j % 2 ? w.NumberedHeader(poster(), j) : TextOf(r, r.Between(0, 90)));
      }
      for (size_t& a : starts) {
        if (a > 0 && c[a - 1] == '\n' && a > 1 && c[a - 2] == '\r') a -= r.Below(2);
      }
      break;
    case 2: {  // longer without LF than the cut is searched for
      mark();
      w.Line(w.NumberedHeader(poster(), 1));
      size_t from = c.size();
      c.append(r.Between(17 * 1024, 40 * 1024), r.Chance(50) ? 'x' : '\r');
      starts.assign(1, from + r.Below(static_cast<uint32_t>(c.size() - from)));
      w.Eol();
      w.Line(w.NumberedHeader(poster(), 2));
      break;
    }
    case 3:  // a NUL by the place, or inside the header after it
      for (uint32_t j = 0; j < 4; ++j) {
        mark();
        w.Line(r.Chance(60) ? w.NumberedHeader(poster(), j) : w.HpHeader(poster(), j));
      }
      for (uint32_t j = r.Between(1, 3); j > 0; --j) {
        size_t a = starts[r.Below(static_cast<uint32_t>(starts.size()))] + r.Below(45);
        if (a > 0 && a - 1 < c.size()) c[a - 1] = '\0';
      }
      break;
    case 4:  // a numbered header whose next line is several chunks long
      for (uint32_t j = 0; j < 3; ++j) {
        mark();
        w.Line(w.NumberedHeader(poster(), j));
        size_t line = c.size();
        w.Line(std::string(r.Between(150, 260), 'y'));
        for (size_t k = 79; k < 260 && line + k < c.size(); k += 80)
          starts.push_back(line + k + r.Below(3));
        mark();
        w.Line("");
      }
      break;
    case 5:  // numbered headers of 39 and 40 bytes
      for (uint32_t j = 0; j < 6; ++j) {
        mark();
        std::string h = w.NumberedHeader(poster(), j);
        h.resize(r.Chance(50) ? 38 : 39, ' ');
        w.Line(h);
        mark();
        w.Line(TextOf(r, r.Between(0, 20)));
      }
      break;
    case 6:  // lone CRs: one long text-mode line
      style.eol = kCrOnly;
      for (uint32_t j = 0; j < 12; ++j) {
        mark();
        w.Line(j % 3 ? TextOf(r, r.Between(0, 30)) : w.NumberedHeader(poster(), j));
      }
      style.eol = kCrLf;
      w.Line(w.NumberedHeader(poster(), 99));
      break;
    case 7:  // lines of 79 to 81 and 159 to 161 bytes between headers
      for (uint32_t j = 0; j < 6; ++j) {
        mark();
        w.Line(w.NumberedHeader(poster(), j));
        mark();
        static const size_t kLengths[] = {78, 79, 80, 158, 159, 160};
        w.Line(std::string(kLengths[r.Below(6)], 'z'));
      }
      break;
    case 8:  // both layouts, line ends of every kind
      style.eol = kMixed;
      for (uint32_t j = 0; j < 10; ++j) {
        mark();
        if (r.Chance(40))
          w.Line(w.NumberedHeader(poster(), j));
        else if (r.Chance(50))
          w.Line(w.HpHeader(poster(), j));
        else
          w.BodyLine(posters);
      }
      break;
    default: {  // the 1A, just before, at or after the place
      for (uint32_t j = 0; j < 4; ++j) {
        mark();
        w.Line(w.NumberedHeader(poster(), j));
      }
      size_t a = starts[r.Below(4)] + r.Below(3);
      c[a > 0 ? a - 1 : 0] = '\x1A';
      starts.assign(1, a);
      break;
    }
  }
  *anchor = starts[r.Below(static_cast<uint32_t>(starts.size()))];
  if (*anchor > 0 && r.Chance(20)) *anchor += r.Below(3) - 1;
  return c;
}

// Puts CutTrouble at the places where the parts of `log` may begin.
void TroubleAtCuts(Rng& r, const std::vector<Poster>& posters, std::string& log) {
  const uint64_t size = log.size();
  std::vector<uint64_t> places;
  for (uint64_t p = 2; p <= 8; ++p)
    for (uint64_t i = 1; i < p; ++i) places.push_back(size / p * i);
  bool endPlanted = false;
  uint64_t lastEnd = 0;
  std::sort(places.begin(), places.end());
  for (uint64_t place : places) {
    size_t anchor;
    std::string c = CutTrouble(r, posters, !endPlanted && r.Chance(5), &anchor);
    if (place < anchor || place - anchor < lastEnd || place - anchor + c.size() > size) continue;
    if (c.find('\x1A') != std::string::npos) endPlanted = true;
    log.replace(place - anchor, c.size(), c);
    lastEnd = place - anchor + c.size();
  }
}

struct LogPlan {
  uint64_t targetBytes;
  uint32_t messages;  // for small logs; large ones run to targetBytes
  uint32_t posterCount;
};

std::string MakeLog(Rng& r, const std::vector<Poster>& posters, const LogStyle& style,
                    const LogPlan& plan, bool sprinkle) {
  std::string log;
  LogWriter w(r, style, log);
  if (r.Chance(60)) {
    // Text before the first header belongs to nobody.
    for (uint32_t i = r.Between(1, 5); i > 0; --i) w.BodyLine(posters);
  }
  uint32_t number = r.Below(100000);
  if (plan.targetBytes > 0) {
    while (log.size() < plan.targetBytes) w.Message(posters, ++number);
  } else {
    for (uint32_t i = 0; i < plan.messages; ++i) w.Message(posters, ++number);
  }
  if (sprinkle) Sprinkle(r, log, true);
  if (r.Chance(30)) {
    // No line end at the very end.
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.pop_back();
  }
  if (r.Chance(5)) log += '\x1A';
  return log;
}

// A log of random bytes, or of one kind of byte: logs nobody writes.
std::string OddLog(Rng& r) {
  std::string log;
  switch (r.Below(6)) {
    case 0: break;  // empty
    case 1:
      for (uint32_t i = r.Spread(1, 5000); i > 0; --i) log += static_cast<char>(r.Below(256));
      break;
    case 2: log.assign(r.Spread(1, 300000), '\r'); break;
    case 3: log.assign(r.Spread(1, 300000), '\n'); break;
    case 4: Text(r, r.Between(65536, 300000), log); break;  // one line, no line end
    default:
      log.assign(r.Spread(1, 1000), '\0');
      log += "\n\x1A";
      break;
  }
  return log;
}

LogStyle RandomStyle(Rng& r) {
  LogStyle s;
  uint32_t k = r.Below(100);
  s.eol = k < 30 ? kLf : k < 65 ? kCrLf : k < 90 ? kMixed : k < 96 ? kCrOnly : kNoEol;
  uint32_t layouts = r.Below(10);
  s.numberedShare = layouts < 2 ? 0 : layouts < 4 ? 100 : r.Below(101);
  s.nearMissShare = r.Chance(50) ? r.Below(5) : r.Below(30);
  s.maxBodyLines = r.Spread(0, 30);
  s.longLineShare = r.Chance(90) ? 1 : 10;
  s.hugeLines = r.Chance(3);
  return s;
}

// --- Command lines -------------------------------------------------------------

const char* const kKeys[] = {"OutLast1",  "OutLast2",  "OutTimes1", "OutTimes2", "OutBytes1",
                             "OutBytes2", "OutBytes3", "OutLines1", "OutLines2", "OutLines3",
                             "OutPer",    "Sorttype",  "HP_colon",  "HP_T_H"};

std::string Value(Rng& r) {
  static const char* const kOdd[] = {"2",           "-1", "7",  "100", "2147483647",
                                     "-2147483648", "+1", "-0", "007"};
  uint32_t k = r.Below(100);
  if (k < 45) return "0";
  if (k < 85) return "1";
  return kOdd[r.Below(9)];
}

// Options before INPUT and OUTPUT; `comparePath`, when given, is named by
// --compare somewhere among them.
std::vector<std::string> RandomArgs(Rng& r, const char* comparePath) {
  std::vector<std::string> args;
  uint32_t count = r.Chance(20) ? 0 : r.Spread(1, 16);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t k = r.Below(100);
    if (k < 65) {
      std::string key = kKeys[r.Below(14)];
      if (key == "Sorttype" && r.Chance(70)) {
        args.push_back("--set");
        args.push_back(key + "=" + std::to_string(r.Below(4)));
        continue;
      }
      if (r.Chance(10)) {
        args.push_back("--set=" + key + "=" + Value(r));
      } else {
        args.push_back("--set");
        args.push_back(key + "=" + Value(r));
      }
    } else if (k < 85) {
      static const char* const kSorts[] = {"messages", "bytes", "lines"};
      std::string v = kSorts[r.Below(3)];
      if (r.Chance(15)) {
        args.push_back("--sort=" + v);
      } else {
        args.push_back("--sort");
        args.push_back(v);
      }
    } else {
      std::string v = r.Chance(50) ? "title-handle" : "handle-title";
      if (r.Chance(15)) {
        args.push_back("--hp-order=" + v);
      } else {
        args.push_back("--hp-order");
        args.push_back(v);
      }
    }
  }
  if (comparePath != nullptr) {
    size_t at = args.empty() ? 0 : r.Below(static_cast<uint32_t>(args.size() + 1));
    // Keep option and value together.
    while (at > 0 && at < args.size() && args[at - 1].rfind("--", 0) == 0 &&
           args[at - 1].find('=') == std::string::npos)
      ++at;
    if (r.Chance(10)) {
      args.insert(args.begin() + static_cast<long>(at), std::string("--compare=") + comparePath);
    } else {
      args.insert(args.begin() + static_cast<long>(at), {std::string("--compare"), comparePath});
    }
  }
  if (r.Chance(2)) {
    // A command line that is wrong: both builds must say the same.
    static const char* const kWrong[][2] = {
        {"--set", "Nope=1"}, {"--set", "OutPer=1x"}, {"--set", "OutPer=99999999999"},
        {"--sort", "size"},  {"--hp-order", "left"}, {"--bogus", nullptr},
        {"--set", "OutPer"}, {"--set", "=1"}};
    const char* const* w = kWrong[r.Below(8)];
    args.push_back(w[0]);
    if (w[1] != nullptr) args.push_back(w[1]);
  }
  if (r.Chance(2)) args.push_back("--");
  return args;
}

// --- Damage to a report --------------------------------------------------------

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < s.size()) {
    size_t lf = s.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back(s.substr(start));
      break;
    }
    lines.push_back(s.substr(start, lf + 1 - start));
    start = lf + 1;
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l;
  return s;
}

// The index of a random row (a line after the header and dashes), or of
// any line when there are none.
size_t SomeLine(Rng& r, const std::vector<std::string>& lines) {
  if (lines.size() > 4) return 3 + r.Below(static_cast<uint32_t>(lines.size() - 3));
  return r.Below(static_cast<uint32_t>(lines.size()));
}

void DamageOnce(Rng& r, std::string& report) {
  std::vector<std::string> lines = SplitLines(report);
  if (lines.empty()) {
    report = "No. ID\n--\n  1 X\n";
    return;
  }
  size_t i = SomeLine(r, lines);
  std::string& l = lines[i];
  switch (r.Below(21)) {
    case 0:  // cut short anywhere
      report.resize(r.Below(static_cast<uint32_t>(report.size() + 1)));
      return;
    case 1: lines.erase(lines.begin() + static_cast<long>(i)); break;
    case 2: lines.insert(lines.begin() + static_cast<long>(i), l); break;
    case 3: std::swap(l, lines[SomeLine(r, lines)]); break;
    case 4: {  // one digit changed
      std::vector<size_t> digits;
      for (size_t k = 0; k < l.size(); ++k)
        if (l[k] >= '0' && l[k] <= '9') digits.push_back(k);
      if (!digits.empty()) l[r.Pick(digits)] = static_cast<char>('0' + r.Below(10));
      break;
    }
    case 5: {  // one byte changed
      static const char kBytes[] = " -+0123456789\t()*.";
      if (!l.empty())
        l[r.Below(static_cast<uint32_t>(l.size()))] =
            r.Chance(70) ? kBytes[r.Below(18)] : static_cast<char>(r.Below(256));
      break;
    }
    case 6:  // blanks put in, moving the rest of the line
      l.insert(r.Below(static_cast<uint32_t>(l.size() + 1)), std::string(r.Between(1, 3), ' '));
      break;
    case 7: {  // a number made wider, as a large count prints
      std::vector<size_t> starts;
      for (size_t k = 0; k < l.size(); ++k)
        if (l[k] >= '0' && l[k] <= '9' && (k == 0 || l[k - 1] < '0' || l[k - 1] > '9'))
          starts.push_back(k);
      if (!starts.empty()) {
        size_t at = r.Pick(starts);
        std::string more;
        for (uint32_t n = r.Between(1, 12); n > 0; --n)
          more += static_cast<char>('0' + r.Below(10));
        l.insert(at, more);
        // Sometimes the blanks before it make room, as a fitting number.
        if (r.Chance(30) && at > 0 && l[at - 1] == ' ') l.erase(at - 1, 1);
      }
      break;
    }
    case 8:  // trailing blanks stripped, as editors do
      for (std::string& s : lines) {
        size_t end = s.size();
        while (end > 0 && (s[end - 1] == '\n' || s[end - 1] == '\r')) --end;
        size_t text = end;
        while (text > 0 && s[text - 1] == ' ') --text;
        s.erase(text, end - text);
      }
      break;
    case 9:  // CR LF to LF
      for (std::string& s : lines)
        if (s.size() >= 2 && s[s.size() - 2] == '\r') s.erase(s.size() - 2, 1);
      break;
    case 10: {  // a dash line taken out
      for (size_t k = lines.size(); k-- > 0;) {
        if (lines[k].compare(0, 16, "----------------") == 0 && r.Chance(60)) {
          lines.erase(lines.begin() + static_cast<long>(k));
          break;
        }
      }
      break;
    }
    case 11: {  // a line that is no row
      static const char* const kJunk[] = {"\r\n",
                                          "a line of other text\r\n",
                                          "No. ID  again\r\n",
                                          "----------------\r\n",
                                          "   \r\n",
                                          "    \t\r\n",
                                          "\x1A\r\n",
                                          "1\r\n",
                                          "  3 \r\n"};
      lines.insert(lines.begin() + static_cast<long>(i), kJunk[r.Below(9)]);
      break;
    }
    case 12:  // longer than the reader's line buffer
      l.insert(l.empty() ? 0 : l.size() - 1, r.Chance(50) ? std::string(r.Between(120, 600), ' ')
                                                          : TextOf(r, r.Between(120, 600)));
      break;
    case 13: {  // the rank made odd
      static const char* const kRanks[] = {"  0", " -1", "1023", "1024",      "99999",
                                           " +5", "1e3", "   ",  "2147483648"};
      size_t digits = 0;
      while (digits < l.size() && digits < 3) ++digits;
      l.replace(0, digits, kRanks[r.Below(9)]);
      break;
    }
    case 14:
      if (!l.empty()) l[r.Below(static_cast<uint32_t>(l.size()))] = r.Chance(50) ? '\0' : '\x1A';
      break;
    case 15: {  // the header line edited
      for (std::string& s : lines) {
        if (s.compare(0, 3, "No.") != 0) continue;
        uint32_t k = r.Below(6);
        if (k == 0) {
          size_t at = s.find("ID");
          if (at != std::string::npos) s[at + 1] = 'd';
        } else if (k == 1) {
          s.insert(r.Below(static_cast<uint32_t>(s.size())), " ");
        } else if (k == 2) {
          if (s.size() > 4) s.erase(3 + r.Below(static_cast<uint32_t>(s.size() - 4)), 1);
        } else if (k == 3) {
          s.insert(s.size() - (s.size() >= 2 && s[s.size() - 2] == '\r' ? 2 : 1),
                   std::string(r.Between(1, 5), ' '));
        } else if (k == 4) {
          size_t end = s.find_last_not_of("\r\n");
          size_t text = s.find_last_not_of(' ', end);
          if (end != std::string::npos && text != std::string::npos) s.erase(text + 1, end - text);
        } else {
          s = "No." + s.substr(std::min<size_t>(s.size(), 3 + r.Below(20)));
        }
        break;
      }
      break;
    }
    case 16:  // tabs for blanks
      for (char& c : l)
        if (c == ' ' && r.Chance(50)) c = '\t';
      break;
    case 17: {  // numbers past 32 bits or signed
      static const char* const kNumbers[] = {"99999999999", "-2147483649", "2147483647",
                                             "+12",         "-7",          "4294967296"};
      size_t at = l.find_first_of("0123456789", 4);
      if (at != std::string::npos) l.replace(at, 1, kNumbers[r.Below(6)]);
      break;
    }
    case 18: {  // the file ends right after the dashes under the rows
      for (size_t k = lines.size(); k-- > 3;) {
        if (lines[k].compare(0, 16, "----------------") == 0) {
          lines.resize(k + 1);
          break;
        }
      }
      break;
    }
    case 19:  // no rows at all
      if (lines.size() > 5) lines.erase(lines.begin() + 3, lines.end() - 2);
      break;
    default:  // rows in another order
      if (lines.size() > 6) {
        for (uint32_t n = r.Between(1, 10); n > 0; --n)
          std::swap(lines[3 + r.Below(static_cast<uint32_t>(lines.size() - 5))],
                    lines[3 + r.Below(static_cast<uint32_t>(lines.size() - 5))]);
      }
      break;
  }
  report = Join(lines);
}

// --- Other encodings -----------------------------------------------------------

// The log's text in UTF-8 or EUC-JP: each CP932 character that the
// library converts, as it converts it; every other byte as it stands,
// which the reading then takes for an invalid sequence (or, by chance, a
// valid one). The library is asked once per character.
class Encoder {
 public:
  explicit Encoder(bool euc) : cd_(iconv_open(euc ? "EUC-JP-MS" : "UTF-8", "CP932")) {}
  ~Encoder() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string Encode(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (size_t i = 0; i < text.size();) {
      const unsigned char b = static_cast<unsigned char>(text[i]);
      const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
      if (b < 0x80) {
        out += static_cast<char>(b);
        ++i;
        continue;
      }
      if (lead && i + 1 < text.size()) {
        const std::string& two =
            Of(static_cast<unsigned>(b) << 8 | static_cast<unsigned char>(text[i + 1]), text, i, 2);
        if (!two.empty()) {
          out += two;
          i += 2;
          continue;
        }
      }
      const std::string& one = Of(b, text, i, 1);
      out += one.empty() ? std::string(1, static_cast<char>(b)) : one;
      ++i;
    }
    return out;
  }

 private:
  // The conversion of the `n` bytes at `at`, whose code is `code`; empty
  // where the library does not convert them.
  const std::string& Of(unsigned code, const std::string& text, size_t at, size_t n) {
    if (!asked_[code]) {
      asked_[code] = true;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      char* in = const_cast<char*>(text.data() + at);
      size_t inLeft = n;
      char buf[16];
      char* o = buf;
      size_t outLeft = sizeof buf;
      if (iconv(cd_, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0)
        done_[code].assign(buf, static_cast<size_t>(o - buf));
    }
    return done_[code];
  }

  iconv_t cd_;
  std::vector<bool> asked_ = std::vector<bool>(65536);
  std::vector<std::string> done_ = std::vector<std::string>(65536);
};

// --- Aliases ---------------------------------------------------------------------

// Whether an ID can stand on a line of an aliases file or a command line.
bool FitsOneLine(const std::string& id) {
  return id.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// The ID without its blanks on the right, as the padding rule lets it be
// written (the whole ID where it is all blanks).
std::string Shortened(const std::string& id) {
  const size_t used = id.find_last_not_of(' ') + 1;
  return id.substr(0, used == 0 ? id.size() : used);
}

// An ID as an aliases file writes it: quoted whole, its quotes doubled, or
// now and then bare with its blanks on the right left off.
std::string AliasWord(Rng& r, const std::string& id) {
  const std::string shortened = Shortened(id);
  if (r.Chance(30) && shortened.find_first_of(" \t#=\"") == std::string::npos) return shortened;
  std::string w = "\"";
  for (char c : r.Chance(50) ? id : shortened)
    w += c == '"' ? std::string("\"\"") : std::string(1, c);
  return w + "\"";
}

// Rules that merge and exclude some of the posters, with comments and odd
// spacing, and now and then a rule that is wrong: an ID merged twice, a
// circle, an ID of 9 bytes, a line without "=", which stop the run.
std::string AliasesText(Rng& r, const std::vector<Poster>& posters) {
  std::vector<const Poster*> usable;
  for (const Poster& p : posters) {
    if (FitsOneLine(p.id)) usable.push_back(&p);
  }
  if (usable.size() < 2) return std::string();
  std::string text = r.Chance(50) ? "# aliases\n" : "";
  std::vector<bool> used(usable.size());
  auto pick = [&]() -> const Poster* {
    for (int tries = 0; tries < 8; ++tries) {
      const uint32_t k = r.Below(static_cast<uint32_t>(usable.size()));
      if (!used[k]) {
        used[k] = true;
        return usable[k];
      }
    }
    return nullptr;
  };
  for (uint32_t n = r.Spread(1, 30); n > 0; --n) {
    const Poster* stay = pick();
    if (stay == nullptr) break;
    if (r.Chance(15)) {
      text += "exclude " + AliasWord(r, stay->id) + (r.Chance(30) ? "  # gone\n" : "\n");
      continue;
    }
    std::string line = AliasWord(r, stay->id) + (r.Chance(50) ? " = " : "=");
    if (r.Chance(20)) line += AliasWord(r, stay->id) + " ";
    for (uint32_t k = r.Between(1, 4); k > 0; --k) {
      const Poster* merged = pick();
      if (merged != nullptr) line += AliasWord(r, merged->id) + (r.Chance(20) ? "\t" : " ");
    }
    text += line + (r.Chance(10) ? "\r\n" : "\n");
    if (r.Chance(10)) text += "\n";
  }
  if (r.Chance(5)) {
    static const char* const kWrong[] = {"A = B\nC = B\n", "X1 = X2\nX2 = X1\n", "LONGID123 = Z\n",
                                         "JUSTONE\n",      "exclude\n",          "\"OPEN = Q\n"};
    text += kWrong[r.Below(6)];
  }
  return text;
}

// --- Files ---------------------------------------------------------------------

bool WriteFile(const std::string& path, const std::string& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "dovi-diff-case: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "dovi-diff-case: writing %s failed\n", path.c_str());
  return ok;
}

bool ReadFile(const std::string& path, std::string* data) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "dovi-diff-case: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data->append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string ArgsText(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += a + "\n";
  return s;
}

// Which previous report a run compares with: "none", "report" (the old
// build's report of the run before), "damaged" (the same, edited by
// `damage`), "junk" (the file junk), "log" (the log itself).
const char* PrevChoice(Rng& r, bool allowNone) {
  uint32_t k = r.Below(100);
  if (allowNone && k < 12) return "none";
  if (k < 45) return "report";
  if (k < 90) return "damaged";
  if (k < 95) return "junk";
  return "log";
}

int WriteCase(uint64_t seed, uint64_t index, const std::string& dir) {
  Rng r(seed, index);
  // A few logs large enough to be read in parts, spread over the run.
  const bool large = index % 100 == 17;
  // A few tables of more rows than one thread writes.
  const bool many = index % 100 == 61;
  std::vector<Poster> posters;
  LogStyle style = RandomStyle(r);
  std::string log, log2;
  if (large) {
    // The flavour by the case number, so that every run of 2000 cases
    // has each of them.
    uint32_t flavour = static_cast<uint32_t>(index / 100) % 5;
    uint64_t size = (9ull << 20) + r.Below(25u << 20);
    static const uint32_t kPosters[] = {1000, 1800, 6000, 1025, 1200};
    posters = MakePosters(r, kPosters[flavour]);
    style.nearMissShare = r.Below(10);
    if (flavour == 0) style.eol = kCrLf;
    if (flavour == 3) {
      // Dense numbered headers and long lines: few places to cut.
      style.numberedShare = 90;
      style.maxBodyLines = 2;
      style.longLineShare = 20;
      style.hugeLines = true;
      style.eol = kMixed;
    }
    if (flavour == 2) {
      // Few IDs first, then more than a part's table holds: the parts from
      // there on are read again in one stream.
      const std::vector<Poster> few(posters.begin(), posters.begin() + 500);
      log = MakeLog(r, few, style, {size / 5 * 3, 0, 0}, false) +
            MakeLog(r, posters, style, {size / 5 * 2, 0, 0}, false);
    } else {
      log = MakeLog(r, posters, style, {size, 0, 0}, flavour >= 3);
    }
    if (flavour == 4) log[log.size() / 2 + r.Below(static_cast<uint32_t>(log.size() / 3))] = '\x1A';
    TroubleAtCuts(r, posters, log);
    // The same log a few bytes shorter at the front: the parts begin
    // elsewhere in the same text.
    log2 = log.substr(r.Between(1, 200));
  } else if (many) {
    // Half the messages go to any poster, so that most write, and the
    // rest mostly to the first ones.
    const uint32_t count = r.Between(32000, 48000);
    posters = MakePosters(r, count);
    style.maxBodyLines = r.Below(2);
    log = MakeLog(r, posters, style, {0, 2 * count + r.Below(count), count}, false);
  } else if (r.Chance(3)) {
    posters = MakePosters(r, 3);
    log = OddLog(r);
  } else {
    uint32_t k = r.Below(100);
    uint32_t count = k < 10   ? 1
                     : k < 50 ? r.Between(2, 30)
                     : k < 80 ? r.Between(30, 1000)
                     : k < 90 ? r.Between(1000, 1100)
                              : r.Between(1100, 3000);
    posters = MakePosters(r, count);
    uint32_t messages = r.Spread(0, 1500);
    if (count > 1000) {
      // Enough messages for most IDs to appear, with short bodies.
      messages = count + count / 2 + r.Below(count);
      style.maxBodyLines = r.Below(3);
    }
    log = MakeLog(r, posters, style, {0, messages, count}, true);
  }
  if (!large && r.Chance(50)) {
    // A second log of the same posters, for the comparing run.
    LogStyle style2 = r.Chance(50) ? style : RandomStyle(r);
    if (posters.size() > 1000) style2.maxBodyLines = r.Below(3);
    uint32_t messages =
        posters.size() > 1000 ? static_cast<uint32_t>(posters.size() * 2) : r.Spread(0, 1500);
    log2 = r.Chance(30) ? log + MakeLog(r, posters, style2, {0, messages / 4, 0}, true)
                        : MakeLog(r, posters, style2, {0, messages, 0}, true);
  }

  const char* prevA = r.Chance(90) ? "none" : r.Chance(50) ? "junk" : "log";
  const char* prevB = PrevChoice(r, true);
  const char* prevC = PrevChoice(r, false);
  const bool runC = large || r.Chance(50);
  // The output: a file of its own, or the previous report itself (the
  // report replaces it), or the log (refused).
  uint32_t o = r.Below(100);
  const char* outB = o < 90 ? "new" : o < 97 ? "prev" : "log";
  // A pipe is read in one stream, a regular file maybe in parts.
  const bool pipeA = r.Chance(5);
  const bool pipeC = large ? r.Chance(50) : r.Chance(5);

  std::vector<std::string> argsA =
      RandomArgs(r, std::strcmp(prevA, "none") != 0 ? "prev-a" : nullptr);
  std::vector<std::string> argsB =
      RandomArgs(r, std::strcmp(prevB, "none") != 0 ? "prev-b" : nullptr);
  std::vector<std::string> argsC = RandomArgs(r, "prev-c");
  std::string junk;
  if (!strcmp(prevA, "junk") || !strcmp(prevB, "junk") || !strcmp(prevC, "junk")) {
    // Text that starts like a report and goes wrong.
    junk = r.Chance(50) ? std::string("Dovi ver 1.30 (x)\r\nNo. ID       Handle\r\n---\r\n")
                        : std::string();
    for (uint32_t i = r.Spread(0, 40); i > 0; --i) {
      char row[32];
      std::snprintf(row, sizeof row, "%3d ", static_cast<int>(r.Below(1100)) - 5);
      junk += row + posters[r.Below(static_cast<uint32_t>(posters.size()))].id + " " +
              TextOf(r, r.Spread(0, 90)) + (r.Chance(80) ? "\r\n" : "\n");
    }
  }

  char plan[512];
  int n = std::snprintf(plan, sizeof plan,
                        "large=%d\nprev_a=%s\nprev_b=%s\nprev_c=%s\nrun_c=%d\nout_b=%s\npipe_a=%d\n"
                        "pipe_c=%d\nlog2=%d\n",
                        large ? 1 : 0, prevA, prevB, prevC, runC ? 1 : 0, outB, pipeA ? 1 : 0,
                        pipeC ? 1 : 0, log2.empty() ? 0 : 1);
  if (large) {
    // On how many processors each run may read its parts.
    std::snprintf(plan + n, sizeof plan - static_cast<size_t>(n),
                  "cpus_a=%u\ncpus_b=%u\ncpus_c=%u\n", r.Between(2, 8), r.Between(2, 8),
                  r.Between(2, 8));
  }
  // One case in seven has its logs in UTF-8 or EUC-JP, read with
  // --encoding, and now and then writes its reports in UTF-8, which the
  // later runs then read back. Drawn last, so that the other cases stay
  // as they were.
  const bool encoded = r.Chance(15);
  if (encoded) {
    const bool euc = r.Chance(30);
    Encoder encoder(euc);
    if (!encoder.ok()) return 1;
    log = encoder.Encode(log);
    if (!log2.empty()) log2 = encoder.Encode(log2);
    static const char* const kUtf8Reads[] = {"utf-8", "utf-8", "auto", "cp932"};
    static const char* const kEucReads[] = {"euc-jp", "euc-jp", "auto"};
    for (std::vector<std::string>* args : {&argsA, &argsB, &argsC}) {
      const std::string how = euc ? kEucReads[r.Below(3)] : kUtf8Reads[r.Below(4)];
      std::vector<std::string> front;
      if (r.Chance(15)) {
        front.push_back("--encoding=" + how);
      } else {
        front.push_back("--encoding");
        front.push_back(how);
      }
      if (r.Chance(40)) {
        front.push_back("--output-encoding");
        front.push_back("utf-8");
      }
      args->insert(args->begin(), front.begin(), front.end());
    }
  }
  // Now and then aliases and exclusions, a smaller or larger table, and
  // several logs read as one; drawn last as well.
  std::string aliases;
  if (!encoded && r.Chance(12)) aliases = AliasesText(r, posters);
  const bool several = r.Chance(8);
  for (std::vector<std::string>* args : {&argsA, &argsB, &argsC}) {
    std::vector<std::string> front;
    if (!aliases.empty() && r.Chance(80)) {
      front.push_back("--aliases");
      front.push_back("aliases");
    }
    if (!encoded && r.Chance(4)) {
      const Poster& p = posters[r.Below(static_cast<uint32_t>(posters.size()))];
      if (FitsOneLine(p.id)) {
        front.push_back("--exclude");
        front.push_back(r.Chance(50) ? p.id : Shortened(p.id));
      }
    }
    if (r.Chance(4)) {
      static const char* const kSizes[] = {"1", "2", "50", "1024", "1026", "3000", "200000"};
      front.push_back("--max-posters");
      front.push_back(kSizes[r.Below(7)]);
    }
    args->insert(args->begin(), front.begin(), front.end());
    // The case's input comes after these: two or three logs in all.
    if (several && args != &argsB) {
      args->push_back(!log2.empty() && r.Chance(60) ? "log2" : "log");
      if (r.Chance(20)) args->push_back("log");
    }
  }
  // Run a reads the log gzipped now and then (the script compresses it).
  if (!large && r.Chance(6)) {
    const size_t used = std::strlen(plan);
    std::snprintf(plan + used, sizeof plan - used, "gz_a=1\n");
  }
  // The form of each run's ranking, and now and then the summary or the
  // strict exit status; drawn last as well. Run a seldom writes an export,
  // which would leave run b no report to compare with; a table of many
  // posters holds them all and is written in every form.
  for (std::vector<std::string>* args : {&argsA, &argsB, &argsC}) {
    std::vector<std::string> front;
    if (many && r.Chance(90)) {
      front.push_back("--max-posters");
      front.push_back("60000");
    }
    const uint32_t formatShare = many ? 70 : args == &argsA ? 8 : 25;
    if (r.Chance(formatShare)) {
      static const char* const kFormats[] = {"csv", "tsv", "json", "html", "text"};
      const std::string format = kFormats[r.Below(5)];
      if (r.Chance(15)) {
        front.push_back("--format=" + format);
      } else {
        front.push_back("--format");
        front.push_back(format);
      }
    }
    if (r.Chance(5)) front.push_back("--summary");
    if (r.Chance(3)) front.push_back("--strict");
    args->insert(args->begin(), front.begin(), front.end());
  }
  bool ok = WriteFile(dir + "/log", log) && WriteFile(dir + "/args-a", ArgsText(argsA)) &&
            WriteFile(dir + "/args-b", ArgsText(argsB)) &&
            WriteFile(dir + "/args-c", ArgsText(argsC)) && WriteFile(dir + "/plan", plan);
  if (ok && !log2.empty()) ok = WriteFile(dir + "/log2", log2);
  if (ok && !aliases.empty()) ok = WriteFile(dir + "/aliases", aliases);
  if (ok && !junk.empty()) ok = WriteFile(dir + "/junk", junk);
  if (ok && junk.empty() &&
      (!strcmp(prevA, "junk") || !strcmp(prevB, "junk") || !strcmp(prevC, "junk")))
    ok = WriteFile(dir + "/junk", "");
  return ok ? 0 : 1;
}

int Damage(uint64_t seed, uint64_t index, uint64_t salt, const std::string& in,
           const std::string& out) {
  Rng r(seed, index, salt);
  std::string report;
  if (!ReadFile(in, &report)) return 1;
  for (uint32_t n = r.Chance(60) ? 1 : r.Between(2, 5); n > 0; --n) DamageOnce(r, report);
  return WriteFile(out, report) ? 0 : 1;
}

bool ParseU64(const char* text, uint64_t* value) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = v;
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: dovi-diff-case case SEED INDEX DIR\n"
               "       dovi-diff-case damage SEED INDEX SALT REPORT OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed, index, salt;
  if (argc == 5 && std::strcmp(argv[1], "case") == 0 && ParseU64(argv[2], &seed) &&
      ParseU64(argv[3], &index))
    return WriteCase(seed, index, argv[4]);
  if (argc == 7 && std::strcmp(argv[1], "damage") == 0 && ParseU64(argv[2], &seed) &&
      ParseU64(argv[3], &index) && ParseU64(argv[4], &salt))
    return Damage(seed, index, salt, argv[5], argv[6]);
  return Usage();
}
