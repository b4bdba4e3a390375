// The checks of the inputs beside the log's text: the aliases file against
// a small model of its rules, and the gzip and xz sources against the
// libraries' own decoding of the whole input at once.
#include <lzma.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/inputs/log_decoder.h"
#include "engine/inputs/log_sources.h"
#include "engine/table/id_aliases.h"
#include "tests/fuzz/check_failure.h"
#include "tests/fuzz/fuzz_checks.h"

namespace dovi_fuzz {
namespace {

// --- The aliases file -----------------------------------------------------

// An ID without the blanks that pad it.
std::string Trim(std::string id) {
  while (!id.empty() && id.back() == ' ') id.pop_back();
  return id;
}

// The rules read the plain way, line by line and byte by byte: what the
// file means, or the number of the line whose fault stops it.
class AliasesModel {
 public:
  explicit AliasesModel(const std::string& text) {
    // A byte-order mark first: the rest is UTF-8, each ID converted as a
    // UTF-8 log is.
    size_t start = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      start = 3;
      utf8_ = true;
    }
    int number = 0;
    while (start < text.size() && faultLine_ == 0) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      start = end + 1;
      if (!Line(line, ++number)) faultLine_ = number;
    }
    if (faultLine_ == 0) faultLine_ = circleLine_;
  }

  // 0 when the file is read without a fault.
  int faultLine() const { return faultLine_; }

  // What an 8-byte header ID becomes: the ID booked, or "" when excluded.
  std::string Map(const std::string& id) const {
    const std::string root = Root(id);
    if (excluded_.count(root) > 0) return "";
    return root;
  }

  // "LINE ID" of every rule whose ID none of `met` matched, the ID
  // without its padding.
  std::vector<std::string> Unmatched(const std::set<std::string>& met) const {
    std::vector<std::string> out;
    for (const Mention& m : mentions_) {
      bool matched = false;
      for (const std::string& h : met)
        matched = matched || (m.exclusion ? Root(h) == m.id : h == m.id);
      if (!matched) out.push_back(std::to_string(m.line) + " " + Trim(m.id));
    }
    return out;
  }

  // Every ID the rules name, padded to 8 bytes.
  const std::set<std::string>& named() const { return named_; }

 private:
  struct Word {
    std::string text;
    bool quoted;
  };
  struct Mention {
    int line;
    std::string id;
    bool exclusion;
  };

  static bool Blank(char c) { return c == ' ' || c == '\t'; }
  static bool Bare(const Word& w, const char* text) { return !w.quoted && w.text == text; }

  // The words of a line; false on a fault of its quotes.
  static bool Words(const std::string& line, std::vector<Word>* words) {
    size_t i = 0;
    while (true) {
      while (i < line.size() && Blank(line[i])) ++i;
      if (i == line.size() || line[i] == '#') return true;
      if (line[i] == '=') {
        words->push_back({"=", false});
        ++i;
      } else if (line[i] == '"') {
        std::string text;
        for (++i;; ++i) {
          if (i == line.size()) return false;
          if (line[i] != '"') {
            text += line[i];
          } else if (i + 1 < line.size() && line[i + 1] == '"') {
            text += '"';
            ++i;
          } else {
            break;
          }
        }
        ++i;
        if (i < line.size() && !Blank(line[i]) && line[i] != '=' && line[i] != '#') return false;
        words->push_back({text, true});
      } else {
        std::string text;
        for (; i < line.size() && !Blank(line[i]) && line[i] != '=' && line[i] != '#'; ++i) {
          if (line[i] == '"') return false;
          text += line[i];
        }
        words->push_back({text, false});
      }
    }
  }

  bool Id(const Word& w, std::string* id) const {
    std::string text = w.text;
    if (utf8_ && !text.empty()) {
      text.clear();
      if (!ConvertToCp932(LogEncoding::kUtf8, w.text.data(), w.text.size(), &text)) return false;
    }
    if (text.empty() || text.size() > 8 || text.find('\0') != std::string::npos) return false;
    *id = text + std::string(8 - text.size(), ' ');
    return true;
  }

  // The ID a header's ID is booked as, following the merges (a circle is
  // a fault, so a walk that comes back ends).
  std::string Root(std::string id) const {
    for (size_t steps = 0; steps <= parent_.size(); ++steps) {
      auto it = parent_.find(id);
      if (it == parent_.end()) break;
      id = it->second;
    }
    return id;
  }

  // Whether the merges lead from `from` to `to`, while they hold no circle.
  bool Reaches(std::string from, const std::string& to) const {
    for (;;) {
      if (from == to) return true;
      auto it = parent_.find(from);
      if (it == parent_.end()) return false;
      from = it->second;
    }
  }

  bool Line(const std::string& line, int number) {
    std::vector<Word> w;
    if (!Words(line, &w)) return false;
    if (w.empty()) return true;
    if (Bare(w[0], "=")) return false;
    const bool merge = w.size() >= 2 && Bare(w[1], "=");
    if (merge && Bare(w[0], "exclude")) return false;
    if (!merge && !Bare(w[0], "exclude")) return false;
    const size_t first = merge ? 2 : 1;
    if (w.size() <= first) return false;
    std::string stay;
    if (merge && !Id(w[0], &stay)) return false;
    if (merge) named_.insert(stay);
    for (size_t i = first; i < w.size(); ++i) {
      std::string id;
      if (Bare(w[i], "=") || !Id(w[i], &id)) return false;
      named_.insert(id);
      if (merge && id == stay) continue;
      auto it = parent_.find(id);
      if (merge) {
        if ((it != parent_.end() && it->second != stay) || excluded_.count(id) > 0) return false;
        if (it == parent_.end()) {
          // The first merge that closes a circle names it.
          if (circleLine_ == 0 && Reaches(stay, id)) circleLine_ = number;
          parent_[id] = stay;
        }
      } else {
        if (it != parent_.end()) return false;
        excluded_.insert(id);
      }
      if (mentions_.empty() || mentions_.back().line != number || mentions_.back().id != id)
        mentions_.push_back({number, id, !merge});
    }
    return true;
  }

  std::map<std::string, std::string> parent_;
  std::set<std::string> excluded_;
  std::vector<Mention> mentions_;
  std::set<std::string> named_;
  bool utf8_ = false;
  int circleLine_ = 0;
  int faultLine_ = 0;
};

// --- The compressed sources --------------------------------------------------

// Gives its bytes in pieces of sizes taken from `sizes`, in turn.
class PieceSource : public ByteSource {
 public:
  PieceSource(const uint8_t* data, size_t size, std::vector<size_t> sizes)
      : data_(data), size_(size), sizes_(std::move(sizes)) {}
  long Read(char* out, size_t size) override {
    size_t n = sizes_[turn_++ % sizes_.size()];
    n = std::min({n, size, size_ - at_});
    std::memcpy(out, data_ + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  std::vector<size_t> sizes_;
  size_t turn_ = 0;
};

// A decompression bomb is compared as far as this only.
const size_t kMostOutput = 1u << 20;

// The whole decoders' output, made once: clearing megabytes for every
// input would be most of the fuzzing's time.
std::string& WholeOutput() {
  static std::string out(kMostOutput + 1, '\0');
  return out;
}

struct Decoded {
  bool ok = false;
  bool capped = false;  // more than kMostOutput
  std::string bytes;
};

// Everything `source` gives, in reads of the sizes in `asks`, in turn.
Decoded ReadAll(ByteSource& source, const std::vector<size_t>& asks) {
  Decoded d;
  std::vector<char> buffer(1 << 16);
  for (size_t turn = 0;; ++turn) {
    const size_t ask = asks[turn % asks.size()];
    const long got = source.Read(buffer.data(), ask);
    if (got < 0) return d;
    if (got == 0) break;
    d.bytes.append(buffer.data(), static_cast<size_t>(got));
    if (d.bytes.size() > kMostOutput) {
      d.capped = true;
      return d;
    }
  }
  d.ok = true;
  return d;
}

// The xz streams one after another, decoded by liblzma in one call, with
// the memory the source allows.
Decoded XzWhole(const uint8_t* data, size_t size) {
  Decoded d;
  std::string& out = WholeOutput();
  uint64_t memlimit = XzSource::kMemoryLimit;
  size_t inPos = 0, outPos = 0;
  const lzma_ret r =
      lzma_stream_buffer_decode(&memlimit, LZMA_CONCATENATED, nullptr, data, &inPos, size,
                                reinterpret_cast<uint8_t*>(&out[0]), &outPos, out.size());
  if (r == LZMA_BUF_ERROR && size > 0) {
    d.capped = true;
    return d;
  }
  d.ok = r == LZMA_OK;
  d.bytes.assign(out, 0, outPos);
  return d;
}

// The gzip members one after another, inflated by zlib with all the input
// at hand: a member that ends is followed by another or by nothing.
Decoded GzipWhole(const uint8_t* data, size_t size) {
  Decoded d;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return d;
  std::string& out = WholeOutput();
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  bool members = false;
  for (;;) {
    const int r = inflate(&z, Z_FINISH);
    if (r == Z_STREAM_END) {
      members = true;
      if (z.avail_in == 0) {
        d.ok = true;
        break;
      }
      if (inflateReset(&z) != Z_OK) break;
      continue;
    }
    if (z.avail_out == 0) d.capped = true;
    break;
  }
  d.ok = d.ok && members;
  d.bytes.assign(out, 0, out.size() - z.avail_out);
  inflateEnd(&z);
  return d;
}

// gzread's own reading of the same bytes, through a file in memory: it
// reads members one after another as the source does, but takes data
// that is no gzip at all as it stands and stops quietly at junk after a
// member, which the source refuses.
bool Gzread(const uint8_t* data, size_t size, std::string* out) {
  const int fd = memfd_create("gz", 0);
  if (fd < 0) return false;
  bool ok = write(fd, data, size) == static_cast<ssize_t>(size) && lseek(fd, 0, SEEK_SET) == 0;
  gzFile f = ok ? gzdopen(fd, "rb") : nullptr;
  if (f == nullptr) {
    close(fd);
    return false;
  }
  char buffer[1 << 16];
  int got;
  while ((got = gzread(f, buffer, sizeof buffer)) > 0) {
    out->append(buffer, static_cast<size_t>(got));
    if (out->size() > kMostOutput) break;
  }
  ok = got == 0;
  gzclose(f);
  return ok;
}

}  // namespace

void CheckAliases(const uint8_t* data, size_t size) {
  static const char kCheck[] = "aliases";
  const std::string text(reinterpret_cast<const char*>(data), size);
  const AliasesModel model(text);
  IdAliases aliases;
  std::string error;
  const bool ok = aliases.Parse(text, "f.txt", &error) && aliases.Finish(&error);
  EXPECT(ok == (model.faultLine() == 0), "read %d, the model's fault at line %d: %s", ok,
         model.faultLine(), error.c_str());
  if (!ok) {
    const std::string where = "f.txt:" + std::to_string(model.faultLine()) + ": ";
    EXPECT(error.compare(0, where.size(), where) == 0, "the fault '%s', the model's at %s",
           error.c_str(), where.c_str());
    return;
  }
  // Every ID the rules name, and IDs from the input's bytes, booked as the
  // model books them; those met are the half of the named ones and the
  // input's own windows.
  std::set<std::string> ids = model.named();
  for (size_t at = 0; at + 8 <= size; at += 8) ids.insert(text.substr(at, 8));
  std::set<std::string> met;
  bool take = true;
  for (const std::string& id : ids) {
    take = !take;
    if (id.find('\0') != std::string::npos) continue;
    const char* to = aliases.Map(id.c_str());
    const std::string got = to == nullptr ? std::string() : std::string(to, 8);
    EXPECT(got == model.Map(id), "'%s' booked as '%s', the model's '%s'", id.c_str(), got.c_str(),
           model.Map(id).c_str());
    if (take || model.named().count(id) == 0) met.insert(id);
  }
  // Mapped once more, unmet IDs stay unmet: a second aliases object sees
  // only the met ones.
  IdAliases again;
  if (!again.Parse(text, "f.txt", &error) || !again.Finish(&error)) Fail(kCheck, error);
  for (const std::string& id : met) again.Map(id.c_str());
  std::vector<std::string> unmatched;
  for (const IdAliases::Unmatched& u : again.UnmatchedRules())
    unmatched.push_back(u.where.substr(6) + " " + u.id);
  const std::vector<std::string> expected = model.Unmatched(met);
  EXPECT(unmatched == expected, "%zu rules unmatched, the model's %zu", unmatched.size(),
         expected.size());
}

void CheckCompressedSources(const uint8_t* data, size_t size) {
  static const char kCheck[] = "compressed_sources";
  if (size < 2) return;
  // Byte 0: bit 0 the format, the rest the pieces the upstream gives;
  // byte 1 the sizes the reader asks for.
  const bool xz = (data[0] & 1) != 0;
  const std::vector<size_t> pieces = {1u + (data[0] >> 1), 7, 65536, 3};
  const std::vector<size_t> asks = {1u + data[1], 65536, 13};
  data += 2;
  size -= 2;
  PieceSource upstream(data, size, pieces);
  Decoded got;
  if (xz) {
    XzSource source(&upstream);
    got = ReadAll(source, asks);
  } else {
    GzipSource source(&upstream);
    got = ReadAll(source, asks);
  }
  const Decoded want = xz ? XzWhole(data, size) : GzipWhole(data, size);
  if (got.capped || want.capped) {
    const size_t n = std::min(got.bytes.size(), want.bytes.size());
    EXPECT(got.bytes.compare(0, n, want.bytes, 0, n) == 0, "the first %zu bytes differ", n);
    return;
  }
  EXPECT(got.ok == want.ok, "the source %s, the library %s", got.ok ? "read" : "failed",
         want.ok ? "read" : "failed");
  if (got.ok) {
    EXPECT(got.bytes == want.bytes, "%zu bytes against the library's %zu", got.bytes.size(),
           want.bytes.size());
  }
  if (xz || !got.ok) return;
  // What the source reads, gzread reads the same.
  std::string gz;
  EXPECT(Gzread(data, size, &gz) && gz == got.bytes, "gzread gives %zu bytes against %zu",
         gz.size(), got.bytes.size());
}

}  // namespace dovi_fuzz
