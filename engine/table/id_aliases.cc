#include "engine/table/id_aliases.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/base/printable.h"
#include "engine/inputs/log_decoder.h"

namespace {

// One word of a rule: an ID, or the "=" between the staying ID and the
// merged ones.
struct Token {
  std::string text;
  bool quoted;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one line into its words. Outside double quotes, "#" ends the
// line and "=" is a word of its own.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  size_t i = 0;
  const size_t n = line.size();
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n || line[i] == '#') return true;
    if (line[i] == '=') {
      tokens->push_back({"=", false});
      ++i;
      continue;
    }
    Token t{std::string(), line[i] == '"'};
    if (t.quoted) {
      ++i;
      for (;;) {
        if (i >= n) {
          *error = "a double quote is not closed";
          return false;
        }
        if (line[i] == '"') {
          if (i + 1 < n && line[i + 1] == '"') {
            t.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += line[i++];
      }
      if (i < n && !IsBlank(line[i]) && line[i] != '=' && line[i] != '#') {
        *error = "a blank must follow the closing double quote";
        return false;
      }
    } else {
      while (i < n && !IsBlank(line[i]) && line[i] != '=' && line[i] != '#') {
        if (line[i] == '"') {
          *error = "a double quote inside an ID: write the whole ID in double quotes";
          return false;
        }
        t.text += line[i++];
      }
    }
    tokens->push_back(t);
  }
}

// The key's bytes without the blanks that pad it.
std::string Trimmed(uint64_t key) {
  char bytes[8];
  std::memcpy(bytes, &key, 8);
  size_t n = 8;
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return std::string(bytes, n);
}

const char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsWord(const Token& t, const char* word) { return !t.quoted && t.text == word; }

}  // namespace

bool IdAliases::RuleId(const std::string& text, LogEncoding encoding, uint64_t* key,
                       std::string* shown, std::string* error) const {
  if (text.empty()) {
    *error = "an empty ID";
    return false;
  }
  // Converted as a log in the same encoding is, so that the ID is the
  // header's ID once both are CP932.
  std::string converted;
  const std::string* id = &text;
  if (encoding != LogEncoding::kCp932) {
    if (!ConvertToCp932(encoding, text.data(), text.size(), &converted)) {
      *error = "the ID " + PrintableText(text) + " cannot be converted from " +
               LogEncodingName(encoding);
      return false;
    }
    id = &converted;
  }
  if (id->size() > 8) {
    *error = "the ID " + PrintableText(text) + " is longer than 8 bytes";
    return false;
  }
  if (id->find('\0') != std::string::npos) {
    *error = "an ID holds a NUL byte";
    return false;
  }
  char bytes[8];
  std::memset(bytes, ' ', sizeof bytes);
  std::memcpy(bytes, id->data(), id->size());
  *key = IdKey(bytes);
  // As written, without the blanks on its right: for an ID taken as it is,
  // the bytes of its key that the blanks pad.
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  *shown = text.substr(0, n);
  return true;
}

int IdAliases::NodeOf(uint64_t key, const std::string& shown) {
  auto it = byKey_.find(key);
  if (it != byKey_.end()) return it->second;
  Node node;
  node.key = key;
  node.shown = shown;
  nodes_.push_back(node);
  const int index = static_cast<int>(nodes_.size()) - 1;
  byKey_.emplace(key, index);
  return index;
}

std::string IdAliases::Shown(int node) const {
  return PrintableText(nodes_[static_cast<size_t>(node)].shown);
}

bool IdAliases::AddMerge(int s, int x, const std::string& where, std::string* error) {
  Node& node = nodes_[static_cast<size_t>(x)];
  if (node.parent >= 0 && node.parent != s) {
    *error = where + ": " + Shown(x) + " is merged into " + Shown(node.parent) + " already (" +
             node.mergedWhere + ")";
    return false;
  }
  if (node.excluded) {
    *error = where + ": " + Shown(x) + " is excluded (" + node.excludedWhere +
             "); exclude the ID it is merged into instead";
    return false;
  }
  if (node.parent < 0) {
    node.mergedWhere = where;
    node.mergedOrder = ++rulesRead_;
  }
  node.parent = s;
  return true;
}

bool IdAliases::AddExclusion(int x, const std::string& where, std::string* error) {
  Node& node = nodes_[static_cast<size_t>(x)];
  if (node.parent >= 0) {
    *error = where + ": " + Shown(x) + " is merged into " + Shown(node.parent) + " (" +
             node.mergedWhere + "); exclude that ID instead";
    return false;
  }
  if (!node.excluded) node.excludedWhere = where;
  node.excluded = true;
  return true;
}

bool IdAliases::ReadFile(const char* path, std::string* error, RunFailure* failure) {
  // Not blocking: a FIFO is refused below rather than waited for.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (failure != nullptr) *failure = {path, errno, nullptr};
    *error = std::string(path) + ": the aliases file cannot be opened";
    return false;
  }
  // A device or a pipe could give bytes without end; a real forum's rules
  // come nowhere near the limit.
  struct stat st;
  const char* refused = nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refused = ": the aliases file is not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    refused = ": the aliases file is larger than 16 MiB";
  }
  std::string text;
  bool failed = false;
  int readError = 0;
  if (refused == nullptr) {
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failed = true;
        readError = errno;
      }
      if (got <= 0) break;
      text.append(buffer, static_cast<size_t>(got));
      // Grown past the limit since it was looked at.
      if (text.size() > kMaxFileBytes) {
        refused = ": the aliases file is larger than 16 MiB";
        break;
      }
    }
  }
  close(fd);
  if (refused != nullptr) {
    *error = path + std::string(refused);
    return false;
  }
  if (failed) {
    if (failure != nullptr) *failure = {path, readError, nullptr};
    *error = std::string(path) + ": the aliases file cannot be read";
    return false;
  }
  return Parse(text, path, error);
}

bool IdAliases::Parse(const std::string& text, const std::string& name, std::string* error) {
  // Each file shows its own encoding where the logs' leaves the choice
  // open; a byte-order mark shows it whatever the logs' is.
  LogEncoding readAs = encoding_;
  size_t start = 0;
  if (text.compare(0, 3, kByteOrderMark) == 0) {
    readAs = LogEncoding::kUtf8;
    start = 3;
  } else if (readAs == LogEncoding::kAuto) {
    const bool whole = text.size() <= kDetectBytes;
    readAs = StartEncoding(text.data(), whole ? text.size() : kDetectBytes, whole);
  }
  int lineNumber = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    size_t end = lf == std::string::npos ? text.size() : lf;
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = name + ":" + std::to_string(lineNumber);
    std::vector<Token> tokens;
    std::string what;
    if (!Tokenize(line, &tokens, &what)) {
      *error = where + ": " + what;
      return false;
    }
    if (tokens.empty()) continue;
    if (IsWord(tokens[0], "=")) {
      *error = where + ": no ID before '='";
      return false;
    }
    const bool merge = tokens.size() >= 2 && IsWord(tokens[1], "=");
    // Read as a merge, this would book IDs under one called exclude,
    // which is seldom what was meant.
    if (merge && IsWord(tokens[0], "exclude")) {
      *error = where +
               ": 'exclude =': to exclude, leave out the '='; for an ID named exclude, write "
               "it in double quotes";
      return false;
    }
    if (!merge && !IsWord(tokens[0], "exclude")) {
      *error = where + ": expected 'ID = ID ...' or 'exclude ID ...'";
      return false;
    }
    const size_t first = merge ? 2 : 1;
    if (tokens.size() <= first) {
      *error = where + (merge ? ": no ID after '='" : ": no ID after 'exclude'");
      return false;
    }
    uint64_t stay = 0;
    std::string stayShown;
    if (merge) {
      if (!RuleId(tokens[0].text, readAs, &stay, &stayShown, &what)) {
        *error = where + ": " + what;
        return false;
      }
    }
    for (size_t i = first; i < tokens.size(); ++i) {
      if (IsWord(tokens[i], "=")) {
        *error = where + ": a second '='";
        return false;
      }
      uint64_t id;
      std::string shown;
      if (!RuleId(tokens[i].text, readAs, &id, &shown, &what)) {
        *error = where + ": " + what;
        return false;
      }
      // A staying ID listed among its own IDs changes nothing.
      if (merge && id == stay) continue;
      const int s = merge ? NodeOf(stay, stayShown) : -1;
      const int x = NodeOf(id, shown);
      if (merge ? !AddMerge(s, x, where, error) : !AddExclusion(x, where, error)) return false;
      if (mentions_.empty() || mentions_.back().where != where || mentions_.back().key != id)
        mentions_.push_back({where, id, !merge});
    }
    if (merge) NodeOf(stay, stayShown);
  }
  return true;
}

bool IdAliases::CommandLineId(const std::string& id, std::string* cp932) const {
  LogEncoding readAs = encoding_;
  if (readAs == LogEncoding::kAuto) {
    // A terminal's text: UTF-8 where it shows, else the bytes as they are.
    Utf8Check check;
    check.Feed(id.data(), id.size());
    check.Finish(true);
    readAs = check.valid() && check.multiByte() ? LogEncoding::kUtf8 : LogEncoding::kCp932;
  }
  cp932->clear();
  if (readAs == LogEncoding::kCp932) {
    *cp932 = id;
    return true;
  }
  return ConvertToCp932(readAs, id.data(), id.size(), cp932);
}

bool IdAliases::Exclude(const std::string& id, std::string* error) {
  uint64_t key;
  std::string shown, what, cp932;
  if (!CommandLineId(id, &cp932)) {
    *error = "--exclude: the ID '" + id + "' cannot be converted to CP932";
    return false;
  }
  if (!RuleId(cp932, LogEncoding::kCp932, &key, &shown, &what)) {
    *error = "--exclude: " + what;
    return false;
  }
  // Shown as given, not as converted.
  size_t n = id.size();
  while (n > 0 && id[n - 1] == ' ') --n;
  shown = id.substr(0, n);
  if (!AddExclusion(NodeOf(key, shown), "--exclude '" + shown + "'", error)) return false;
  mentions_.push_back({"--exclude", key, true});
  return true;
}

bool IdAliases::Finish(std::string* error) {
  const size_t n = nodes_.size();
  // Every node has at most one parent, so each walk up the parents ends
  // at a root or runs into a circle. Of all circles, name the one closed
  // first, reading the rules in order: the one whose latest merge comes
  // earliest.
  std::vector<char> state(n, 0);  // 0 unseen, 1 on the current walk, 2 done
  std::vector<int> root(n, -1);
  std::vector<size_t> walk;
  std::string circle;
  size_t circleClosedAt = SIZE_MAX;
  for (size_t i = 0; i < n; ++i) {
    if (state[i] != 0) continue;
    walk.clear();
    size_t v = i;
    while (state[v] == 0) {
      state[v] = 1;
      walk.push_back(v);
      if (nodes_[v].parent < 0) break;
      v = static_cast<size_t>(nodes_[v].parent);
    }
    int r;
    if (state[v] == 1 && nodes_[v].parent >= 0) {
      // v is on this walk: the nodes from v on form a circle.
      size_t at = 0;
      while (walk[at] != v) ++at;
      size_t latest = at;
      std::string ids;
      for (size_t j = at; j < walk.size(); ++j) {
        const Node& m = nodes_[walk[j]];
        ids += Shown(static_cast<int>(walk[j])) + ", ";
        if (m.mergedOrder > nodes_[walk[latest]].mergedOrder) latest = j;
      }
      ids += Shown(static_cast<int>(v));
      const Node& closing = nodes_[walk[latest]];
      if (closing.mergedOrder < circleClosedAt) {
        circleClosedAt = closing.mergedOrder;
        circle = closing.mergedWhere +
                 ": the merges run in a circle, each ID merged into the next: " + ids;
      }
      r = -1;
    } else {
      r = state[v] == 2 ? root[v] : static_cast<int>(v);
    }
    for (size_t j = walk.size(); j-- > 0;) {
      state[walk[j]] = 2;
      root[walk[j]] = r;
    }
  }
  if (!circle.empty()) {
    *error = circle;
    return false;
  }

  for (size_t i = 0; i < n; ++i) nodes_[i].root = root[i];

  size_t entries = 0;
  for (size_t i = 0; i < n; ++i) {
    if (nodes_[i].parent >= 0 || nodes_[i].excluded) ++entries;
  }
  if (!table_.Reset(PowerOfTwoAtLeast(2 * entries, 16))) {
    *error = "no memory for the aliases";
    return false;
  }
  size_ = entries;
  for (size_t i = 0; i < n; ++i) {
    const Node& node = nodes_[i];
    if (node.parent < 0 && !node.excluded) continue;
    const Node& r = nodes_[static_cast<size_t>(root[i])];
    // Each node is one ID: no two entries have the same key.
    Entry& e = table_[table_.FindKey(node.key)];
    e.used = true;
    e.key = node.key;
    e.excluded = r.excluded;
    std::memcpy(e.to, &r.key, 8);
  }
  return true;
}

std::vector<IdAliases::Unmatched> IdAliases::UnmatchedRules() const {
  // Whether a header had the node's ID; and, for each node, whether a
  // header had its ID or one merged into it.
  auto met = [this](size_t node) {
    const Entry& e = table_[table_.FindKey(nodes_[node].key)];
    return !e.Free() && __atomic_load_n(&e.met, __ATOMIC_RELAXED) != 0;
  };
  std::vector<char> reached(nodes_.size(), 0);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].root >= 0 && met(i)) reached[static_cast<size_t>(nodes_[i].root)] = 1;
  }
  std::vector<Unmatched> unmatched;
  for (const Mention& m : mentions_) {
    const size_t node = static_cast<size_t>(byKey_.at(m.key));
    const bool matched = m.exclusion ? met(node) || reached[node] : met(node);
    if (!matched) unmatched.push_back({m.where, Trimmed(m.key)});
  }
  return unmatched;
}
