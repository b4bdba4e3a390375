// The names the command line gives the ranking keys and the two orders of
// title and handle around the slash of an HP header, in the order its
// messages list them. The settings keep the integers (Sorttype, HP_T_H);
// the names are turned into them here, at the edge.
#ifndef DOVI_CLI_CHOICE_NAMES_H
#define DOVI_CLI_CHOICE_NAMES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/report_settings.h"

struct SortKeyName {
  const char* name;
  SortKey key;
};
inline constexpr SortKeyName kSortKeyNames[] = {
    {"messages", SortKey::kMessages},
    {"bytes", SortKey::kBytes},
    {"lines", SortKey::kLines},
};

struct HpOrderName {
  const char* name;
  int32_t hpTitleHandle;  // the value of HP_T_H
};
inline constexpr HpOrderName kHpOrderNames[] = {
    {"title-handle", 1},
    {"handle-title", 0},
};

// The row of `rows` named exactly `name`, or null.
template <typename Row, size_t N>
const Row* FindChoice(const Row (&rows)[N], const char* name) {
  for (const Row& row : rows) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

// The names of `rows` as a message lists them: "messages, bytes or lines".
template <typename Row, size_t N>
std::string ChoiceList(const Row (&rows)[N]) {
  std::string list;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) list += i + 1 == N ? " or " : ", ";
    list += rows[i].name;
  }
  return list;
}

#endif  // DOVI_CLI_CHOICE_NAMES_H
