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

class IdAliases {
 public:
  // Reads the rules of the file at `path`, after any read before. False
  // on the first fault, with `error` naming the file and the line, and
  // for a file that is not a regular one or holds more than
  // kMaxFileBytes.
  bool ReadFile(const char* path, std::string* error);
  static constexpr uint64_t kMaxFileBytes = 16u << 20;
  // The same for `text`, as if read from a file called `name`.
  bool Parse(const std::string& text, const std::string& name, std::string* error);
  // Excludes one ID given on the command line (1 to 8 bytes, taken as
  // they are, padded with blanks). False when the rules merge it into
  // another ID.
  bool Exclude(const std::string& id, std::string* error);
  // Settles the chains of merges; call once, after the last rule and
  // before Map. False when merges run in a circle.
  bool Finish(std::string* error);

  bool empty() const { return size_ == 0; }

  // For a header's 8 ID bytes: the 8 bytes of the ID to book the message
  // under (`id` itself when no rule names it), or null when the ID is
  // excluded.
  const char* Map(const char* id) const {
    if (size_ == 0) return id;
    const Entry& e = table_[table_.FindKey(IdKey(id))];
    if (e.Free()) return id;
    return e.excluded ? nullptr : e.to;
  }

 private:
  struct Node {
    uint64_t key;
    int parent = -1;          // the node it is merged into
    std::string mergedWhere;  // "FILE:LINE" of that merge
    size_t mergedOrder = 0;   // how many merges had been read by then
    bool excluded = false;
    std::string excludedWhere;
  };
  // An ID that a rule names, and what it becomes.
  struct Entry {
    uint64_t key;
    char to[8];
    bool used;
    bool excluded;
    bool Free() const { return !used; }
  };
  int NodeOf(uint64_t key);
  bool AddMerge(uint64_t stay, uint64_t id, const std::string& where, std::string* error);
  bool AddExclusion(uint64_t id, const std::string& where, std::string* error);

  std::vector<Node> nodes_;
  std::unordered_map<uint64_t, int> byKey_;
  IdIndex<Entry> table_;
  size_t size_ = 0;
  size_t rulesRead_ = 0;
};

#endif  // DOVI_ENGINE_TABLE_ID_ALIASES_H
