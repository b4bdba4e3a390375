// Writes a large synthetic message log for the benchmark: CP932 text with
// CR LF line ends, numbered and HP headers, posters of very different
// activity, and Japanese-like body lines of varying length, some wider than
// one 80-byte chunk. Deterministic for a given seed.
//
//   dovi-bench-log [--kind K] [--size-mib N] [--posters N] [--body-lines N]
//                  [--line-kib N] [--seed N] [--every-poster] OUTPUT
//
// Kinds of log (--kind):
//   forum       messages of 1 to --body-lines body lines (default 10), then
//               a blank line (the default)
//   no-lf       one HP header and Japanese-like text after it, with no line
//               end anywhere: a single line of the whole size
//   long-lines  every line --line-kib KiB long (default 4096), CR LF
//               included; a message is a line that starts as an HP header
//               and three body lines
//   headers     every line an HP header
//
// --every-poster gives the first messages to each poster in turn, so that
// every poster writes (given room for a message each), for a ranking as
// long as the poster count.
//
// Prints what it wrote: bytes, lines, messages, posters that wrote.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/sjis_text.h"

namespace {

using sjis_text::AppendHiragana;
using sjis_text::AppendJapaneseText;
using sjis_text::AppendKanji;
using sjis_text::Random;

struct Poster {
  char id[9];
  std::string handle;  // at most 14 bytes: fits every HP handle rule
};

std::vector<Poster> MakePosters(Random& r, size_t count) {
  std::vector<Poster> posters(count);
  for (size_t i = 0; i < count; ++i) {
    Poster& p = posters[i];
    // Three letters and five digits, unique by the index among each
    // 100,000 posters; past the first 100,000 the first letter is a small
    // one that numbers the block, so the IDs stay unique up to 2,600,000.
    // The letters are drawn last to first, as the logs of earlier builds
    // of this tool drew them.
    const char third = static_cast<char>('A' + r.Below(26));
    const char second = static_cast<char>('A' + r.Below(26));
    char first = static_cast<char>('A' + r.Below(26));
    if (i >= 100000) first = static_cast<char>('a' + (i / 100000 - 1));
    std::snprintf(p.id, sizeof p.id, "%c%c%c%05d", first, second, third,
                  static_cast<int>((i * 7919 + 13) % 100000));
    if (r.Chance(55)) {
      size_t chars = 2 + r.Below(6);
      for (size_t c = 0; c < chars; ++c) {
        if (r.Chance(60))
          AppendHiragana(r, p.handle);
        else
          AppendKanji(r, p.handle);
      }
    } else {
      size_t chars = 3 + r.Below(10);
      for (size_t c = 0; c < chars; ++c) {
        p.handle += static_cast<char>(c == 0 ? 'A' + r.Below(26) : 'a' + r.Below(26));
      }
      if (r.Chance(30)) p.handle += std::to_string(r.Below(100));
    }
  }
  return posters;
}

// Picks posters with a Zipf-like weight so a few write a lot.
class PosterPicker {
 public:
  explicit PosterPicker(size_t count) : cumulative_(count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
      sum += 1.0 / std::pow(static_cast<double>(i) + 1.0, 0.9);
      cumulative_[i] = sum;
    }
  }
  size_t Pick(Random& r) {
    // The top 53 bits, which a double holds exactly.
    double x =
        static_cast<double>(r.Next() >> 11) * (1.0 / 9007199254740992.0) * cumulative_.back();
    return static_cast<size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), x) -
                               cumulative_.begin());
  }

 private:
  std::vector<double> cumulative_;
};

std::string Title(Random& r) {
  std::string t;
  AppendJapaneseText(r, 6 + r.Below(12), t);
  // The title must not hold separators or a blank of its own.
  return t;
}

void Date(Random& r, long message, char* out, size_t size) {
  long minutes = message * 7 + r.Below(7);
  std::snprintf(out, size, "%02ld/%02ld/%02ld %02ld:%02ld", 90 + (minutes / 525600) % 10,
                1 + (minutes / 43200) % 12, 1 + (minutes / 1440) % 28, (minutes / 60) % 24,
                minutes % 60);
}

void NumberedHeader(Random& r, long message, const Poster& p, std::string& out) {
  char date[32];
  Date(r, message, date, sizeof date);
  char head[64];
  std::snprintf(head, sizeof head, "%05ld/%05ld %s  ", message % 100000,
                r.Chance(50) ? (message - 1 - r.Below(50) + 100000) % 100000 : 0L, p.id);
  out += head;
  out += p.handle;
  out.append(16 - p.handle.size(), ' ');
  out += ' ';
  out += date;
  out += "\r\n  \x8C\x8F\x96\xBC  ";  // 件名
  out += Title(r);
  out += "\r\n\r\n";
}

void HpHeader(Random& r, long message, const Poster& p, std::string& out) {
  char date[32];
  Date(r, message, date, sizeof date);
  char head[64];
  std::snprintf(head, sizeof head, "%03ld  [%s]  %s(%3u) ", message % 1000, date, p.id,
                1 + r.Below(20));
  out += head;
  static const char* const kPrefixes[] = {"", "", "", "RE:", "re:", "RE^2:", "RE:RE:", "#12 "};
  const char* prefix = kPrefixes[r.Below(8)];
  std::string title = Title(r);
  switch (r.Below(5)) {
    case 0:  // handle：title
      out += prefix + p.handle + "\x81\x46" + title;
      break;
    case 1:  // handle:title
      out += prefix + p.handle + ":" + title;
      break;
    case 2:  // title/handle
      out += prefix + title + "/" + p.handle;
      break;
    case 3:  // title／handle
      out += prefix + title + "\x81\x5E" + p.handle;
      break;
    default:  // handle title: the first word
      out += p.handle + " " + title;
      break;
  }
  out += "\r\n";
}

void BodyLine(Random& r, std::string& out) {
  uint32_t kind = r.Below(100);
  size_t bytes;
  if (kind < 8) {
    bytes = 0;  // blank line
  } else if (kind < 20) {
    bytes = 2 + r.Below(20);  // short reply
  } else if (kind < 88) {
    bytes = 30 + r.Below(47);  // wrapped at the usual width
  } else {
    bytes = 81 + r.Below(160);  // a paragraph on one line
  }
  if (bytes > 0) {
    if (r.Chance(5)) out += "> ";
    AppendJapaneseText(r, bytes, out);
  }
  out += "\r\n";
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: dovi-bench-log [--kind forum|no-lf|long-lines|headers] [--size-mib N] "
      "[--posters N] [--body-lines N] [--line-kib N] [--seed N] [--every-poster] OUTPUT\n");
  return 2;
}

enum class Kind { kForum, kNoLf, kLongLines, kHeaders };

}  // namespace

int main(int argc, char** argv) {
  Kind kind = Kind::kForum;
  double sizeMib = 128;
  int posterCount = 1000;
  int maxBodyLines = 10;
  long lineKib = 4096;
  unsigned long seed = 1;
  bool everyPoster = false;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--every-poster") {
      everyPoster = true;
    } else if ((arg == "--kind" || arg == "--size-mib" || arg == "--posters" ||
                arg == "--body-lines" || arg == "--line-kib" || arg == "--seed") &&
               i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--kind") {
        if (value == "forum")
          kind = Kind::kForum;
        else if (value == "no-lf")
          kind = Kind::kNoLf;
        else if (value == "long-lines")
          kind = Kind::kLongLines;
        else if (value == "headers")
          kind = Kind::kHeaders;
        else
          return Usage();
      } else if (arg == "--size-mib") {
        sizeMib = std::atof(value.c_str());
      } else if (arg == "--posters") {
        posterCount = std::atoi(value.c_str());
      } else if (arg == "--body-lines") {
        maxBodyLines = std::atoi(value.c_str());
      } else if (arg == "--line-kib") {
        lineKib = std::atol(value.c_str());
      } else {
        seed = std::strtoul(value.c_str(), nullptr, 10);
      }
    } else if (output == nullptr && !arg.empty() && arg[0] != '-') {
      output = argv[i];
    } else {
      return Usage();
    }
  }
  // The IDs are unique up to 2,600,000 posters. More than the engine's 1025
  // slots fill its table, and its counting stops there: a log that still
  // has to be read to its end.
  if (output == nullptr || sizeMib <= 0 || posterCount < 1 || posterCount > 2600000 ||
      maxBodyLines < 1 || lineKib < 1)
    return Usage();

  std::FILE* f = std::fopen(output, "wb");
  if (f == nullptr) {
    std::perror(output);
    return 1;
  }
  sjis_text::XorShiftRandom r(seed);
  std::vector<Poster> posters = MakePosters(r, static_cast<size_t>(posterCount));
  PosterPicker picker(static_cast<size_t>(posterCount));
  std::vector<char> wrote(static_cast<size_t>(posterCount), 0);
  // The poster of the message numbered `message`.
  auto pick = [&](long message) {
    if (everyPoster && message <= posterCount) return static_cast<size_t>(message - 1);
    return picker.Pick(r);
  };

  const uint64_t target = static_cast<uint64_t>(sizeMib * 1024 * 1024);
  uint64_t bytes = 0, lines = 0;
  long messages = 0;
  std::string block;
  block.reserve(1 << 20);
  if (kind == Kind::kForum)
    block +=
        "\x81\x96\x81\x96 log \x81\x96\x81\x96\r\n\r\n";  // ＊＊ log ＊＊ before the first header
  const size_t lineBytes = static_cast<size_t>(lineKib) * 1024;
  while (bytes + block.size() < target) {
    if (kind == Kind::kNoLf) {
      if (messages == 0) {
        ++messages;
        size_t who = pick(messages);
        wrote[who] = 1;
        HpHeader(r, messages, posters[who], block);
        block.resize(block.size() - 2);  // no CR LF
      }
      sjis_text::FillText(r, static_cast<size_t>(std::min<uint64_t>(target - bytes, 1 << 20)),
                          block);
    } else if (kind == Kind::kLongLines) {
      // A line at a time, each of lineBytes with its CR LF.
      size_t start = block.size();
      if (lines % 4 == 0) {
        ++messages;
        size_t who = pick(messages);
        wrote[who] = 1;
        HpHeader(r, messages, posters[who], block);
        block.resize(block.size() - 2);
      }
      std::string line = block.substr(start);
      block.resize(start);
      sjis_text::FillText(r, lineBytes - 2, line);
      line += "\r\n";
      if (std::fwrite(block.data(), 1, block.size(), f) != block.size() ||
          std::fwrite(line.data(), 1, line.size(), f) != line.size())
        break;
      bytes += block.size() + line.size();
      lines += static_cast<uint64_t>(std::count(block.begin(), block.end(), '\n')) + 1;
      block.clear();
      continue;
    } else if (kind == Kind::kHeaders) {
      ++messages;
      size_t who = pick(messages);
      wrote[who] = 1;
      HpHeader(r, messages, posters[who], block);
    } else {
      ++messages;
      size_t who = pick(messages);
      wrote[who] = 1;
      if (r.Chance(50))
        NumberedHeader(r, messages, posters[who], block);
      else
        HpHeader(r, messages, posters[who], block);
      int bodyLines = 1 + static_cast<int>(r.Below(static_cast<uint32_t>(maxBodyLines)));
      for (int i = 0; i < bodyLines; ++i) BodyLine(r, block);
      block += "\r\n";
    }
    if (block.size() >= (1 << 20) - 4096) {
      if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) break;
      bytes += block.size();
      lines += static_cast<uint64_t>(std::count(block.begin(), block.end(), '\n'));
      block.clear();
    }
  }
  if (!block.empty() && std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    bytes += block.size();
    lines += static_cast<uint64_t>(std::count(block.begin(), block.end(), '\n'));
  }
  if (std::fclose(f) != 0 || bytes < target) {
    std::fprintf(stderr, "dovi-bench-log: writing %s failed\n", output);
    return 1;
  }
  std::printf("%llu bytes, %llu lines, %ld messages, %ld posters\n",
              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(lines),
              messages, static_cast<long>(std::count(wrote.begin(), wrote.end(), 1)));
  return 0;
}
