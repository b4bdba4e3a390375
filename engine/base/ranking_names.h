// The names that the ranking keys and the orders of an HP header's title
// and handle go by wherever a person reads or types them: the profile
// keeps them as integers (Sorttype, HP_T_H), the command line takes these
// names, the JSON export writes a key's name and the HTML page the title
// of the key's column.
#ifndef DOVI_ENGINE_BASE_RANKING_NAMES_H
#define DOVI_ENGINE_BASE_RANKING_NAMES_H

#include <cstdint>

#include "engine/base/column_vocabulary.h"
#include "engine/base/report_settings.h"

struct RankingKeyName {
  SortKey key;
  const char* name;   // "messages"
  ColumnKind column;  // the column of the count it ranks by
};

inline constexpr RankingKeyName kRankingKeyNames[] = {
    {SortKey::kMessages, "messages", ColTimes},
    {SortKey::kBytes, "bytes", ColBytes},
    {SortKey::kLines, "lines", ColLines},
};

// The row of `key`.
const RankingKeyName& RankingKeyNameOf(SortKey key);
// The key named exactly `name` (letter case included); false for any
// other name.
bool RankingKeyNamed(const char* name, SortKey* key);

// The order of an HP header's title and handle around its slash. The
// profile stores it as the integer HP_T_H: 0 handle then title, any other
// value title then handle.
enum class HpOrder { kTitleHandle, kHandleTitle };

inline HpOrder HpOrderFrom(int32_t hpTitleHandle) {
  return hpTitleHandle != 0 ? HpOrder::kTitleHandle : HpOrder::kHandleTitle;
}
// The value an order is stored as.
inline int32_t HpTitleHandleOf(HpOrder order) { return order == HpOrder::kTitleHandle ? 1 : 0; }

struct HpOrderName {
  HpOrder order;
  const char* name;  // "title-handle"
};

inline constexpr HpOrderName kHpOrderNames[] = {
    {HpOrder::kTitleHandle, "title-handle"},
    {HpOrder::kHandleTitle, "handle-title"},
};

// The name of `order`.
const char* HpOrderNameOf(HpOrder order);
// The order named exactly `name`; false for any other name.
bool HpOrderNamed(const char* name, HpOrder* order);

#endif  // DOVI_ENGINE_BASE_RANKING_NAMES_H
