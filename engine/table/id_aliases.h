// One person under several IDs, and IDs not to rank: the aliases file and
// the IDs excluded on the command line, checked as a whole, then applied
// to every header's ID before the poster table sees it.
//
// The file, one rule a line:
//   STAY = ID ID ...      the IDs after "=" are booked as STAY
//   exclude ID ID ...     the messages of these IDs are counted nowhere
// "#" starts a comment, blank lines are skipped. An ID is 1 to 8 bytes; a
// shorter one stands for the ID padded with blanks on the right. An ID
// that holds a blank, "#", "=" or a double quote is written in double
// quotes, a double quote inside it doubled; so is an ID named exclude
// before "=" ("exclude = ..." is refused as a likely slip). Merges may
// chain (A = B and B = C book C as A); excluding a staying ID excludes
// all merged into it.
#ifndef DOVI_ENGINE_TABLE_ID_ALIASES_H
#define DOVI_ENGINE_TABLE_ID_ALIASES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/id_index.h"
#include "engine/base/run_failure.h"
#include "engine/inputs/log_encoding.h"

class IdAliases {
 public:
  // The encoding the rules are written in; call before the first rule.
  // The IDs are compared with the headers' IDs once both are CP932, so the
  // rules are read as the logs are (--encoding): kCp932 takes the bytes
  // as they are (the default); kUtf8 and kEucJp convert each ID to CP932
  // as a log in that encoding is converted, marks included; kAuto takes
  // each file's encoding from its start by the rules of `auto`
  // (StartEncoding), and an ID of the command line as UTF-8 when it is
  // valid UTF-8 with a multi-byte sequence, else as it is. A file that
  // begins with a UTF-8 byte-order mark is UTF-8 whatever the encoding,
  // and the mark is no part of its first line.
  void SetEncoding(LogEncoding encoding) { encoding_ = encoding; }
  // The CP932 bytes of an ID of the command line, as Exclude converts it;
  // false when the library cannot convert it.
  bool CommandLineId(const std::string& id, std::string* cp932) const;

  // Reads the rules of the file at `path`, after any read before. False
  // on the first fault, with `error` naming the file and the line, and
  // for a file that is not a regular one or holds more than
  // kMaxFileBytes; where the file could not be opened or read, `failure`,
  // when given, gets the path and the errno.
  bool ReadFile(const char* path, std::string* error, RunFailure* failure = nullptr);
  static constexpr uint64_t kMaxFileBytes = 16u << 20;
  // The same for `text`, as if read from a file called `name`.
  bool Parse(const std::string& text, const std::string& name, std::string* error);
  // Excludes one ID given on the command line (1 to 8 bytes once
  // converted, padded with blanks). False when the rules merge it into
  // another ID.
  bool Exclude(const std::string& id, std::string* error);
  // Settles the chains of merges; call once, after the last rule and
  // before Map. False when merges run in a circle.
  bool Finish(std::string* error);

  bool empty() const { return size_ == 0; }

  // For a header's 8 ID bytes: the 8 bytes of the ID to book the message
  // under (`id` itself when no rule names it), or null when the ID is
  // excluded. An ID that a rule names is noted as met the first time, so
  // that the rules that matched nothing can be told after the run: one
  // store per ID in all, made atomically, as the parts of a log are
  // mapped on several threads at once.
  const char* Map(const char* id) const {
    if (size_ == 0) return id;
    const Entry& e = table_[table_.FindKey(IdKey(id))];
    if (e.Free()) return id;
    if (__atomic_load_n(&e.met, __ATOMIC_RELAXED) == 0)
      __atomic_store_n(&e.met, 1, __ATOMIC_RELAXED);
    return e.excluded ? nullptr : e.to;
  }

  // After the run, the rules that matched no header of the logs: an ID
  // merged into another that no header had, and an excluded ID that no
  // header had, itself or merged into it. `where` is "FILE:LINE" or
  // "--exclude", `id` the ID's CP932 bytes without the blanks that pad
  // it; in the order the rules were read.
  struct Unmatched {
    std::string where;
    std::string id;
  };
  std::vector<Unmatched> UnmatchedRules() const;

 private:
  struct Node {
    uint64_t key;
    std::string shown;        // the ID as first written, for messages
    int parent = -1;          // the node it is merged into
    std::string mergedWhere;  // "FILE:LINE" of that merge
    size_t mergedOrder = 0;   // how many merges had been read by then
    bool excluded = false;
    std::string excludedWhere;
    int root = -1;  // the node it is booked as, once Finish settled it
  };
  // An ID that a rule names, and what it becomes.
  struct Entry {
    uint64_t key;
    char to[8];
    bool used;
    bool excluded;
    mutable uint8_t met;  // a header had this ID (Map)
    bool Free() const { return !used; }
  };
  // A rule's naming of an ID it acts on: merged into another, or excluded.
  struct Mention {
    std::string where;
    uint64_t key;
    bool exclusion;
  };
  int NodeOf(uint64_t key, const std::string& shown);
  // A node's ID for a message, in single quotes.
  std::string Shown(int node) const;
  bool AddMerge(int stay, int id, const std::string& where, std::string* error);
  bool AddExclusion(int id, const std::string& where, std::string* error);
  // The word `text` as an ID in `encoding`: its key, and the text it is
  // shown as (without the blanks on its right).
  bool RuleId(const std::string& text, LogEncoding encoding, uint64_t* key, std::string* shown,
              std::string* error) const;

  LogEncoding encoding_ = LogEncoding::kCp932;
  std::vector<Node> nodes_;
  std::unordered_map<uint64_t, int> byKey_;
  std::vector<Mention> mentions_;
  IdIndex<Entry> table_;
  size_t size_ = 0;
  size_t rulesRead_ = 0;
};

#endif  // DOVI_ENGINE_TABLE_ID_ALIASES_H
