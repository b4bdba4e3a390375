/*
 * Looks values and names up in both directions by scanning the header's constant tables, so a name
 * written out is accepted back.
 */
#include "engine/base/ranking_names.h"

#include <cstring>

// The fallback below takes row 2 by position, so a reordered table must fail the build.
static_assert(kRankingKeyNames[2].key == SortKey::kLines, "lines come last");

const RankingKeyName& RankingKeyNameOf(SortKey key) {
  for (const RankingKeyName& k : kRankingKeyNames) {
    if (k.key == key) return k;
  }
  // Every key has its row; a value outside the enumeration ranks by lines,
  // as an unknown Sorttype does.
  return kRankingKeyNames[2];
}

bool RankingKeyNamed(const char* name, SortKey* key) {
  for (const RankingKeyName& k : kRankingKeyNames) {
    if (std::strcmp(name, k.name) == 0) {
      *key = k.key;
      return true;
    }
  }
  // `*key` keeps what the caller had in it.
  return false;
}

const char* HpOrderNameOf(HpOrder order) {
  for (const HpOrderName& o : kHpOrderNames) {
    if (o.order == order) return o.name;
  }
  // A value outside the enumeration reads as "title-handle", as any nonzero integer does in
  // HpOrderFrom.
  return kHpOrderNames[0].name;
}

bool HpOrderNamed(const char* name, HpOrder* order) {
  for (const HpOrderName& o : kHpOrderNames) {
    if (std::strcmp(name, o.name) == 0) {
      *order = o.order;
      return true;
    }
  }
  return false;
}
