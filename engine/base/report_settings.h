// The fourteen integer settings that the window, the profile, the command
// line and the engine share. Each field bears the name of its profile key.
#ifndef DOVI_ENGINE_BASE_REPORT_SETTINGS_H
#define DOVI_ENGINE_BASE_REPORT_SETTINGS_H

#include <cstdint>

struct ReportSettings {
  int32_t OutLast1;
  int32_t OutLast2;
  int32_t OutTimes1;
  int32_t OutTimes2;
  int32_t OutBytes1;
  int32_t OutBytes2;
  int32_t OutBytes3;
  int32_t OutLines1;
  int32_t OutLines2;
  int32_t OutLines3;
  int32_t OutPer;
  int32_t Sorttype;
  int32_t HP_colon;
  int32_t HP_T_H;
};

// The ranking key. The profile stores it as the integer Sorttype: 0 ranks
// by messages, 1 by bytes, and any other value by lines.
enum class SortKey { kMessages, kBytes, kLines };

inline SortKey SortKeyFrom(int32_t sorttype) {
  if (sorttype == 0) return SortKey::kMessages;
  if (sorttype == 1) return SortKey::kBytes;
  return SortKey::kLines;
}

// The value a choice of key is stored as.
inline int32_t SorttypeOf(SortKey key) {
  switch (key) {
    case SortKey::kMessages: return 0;
    case SortKey::kBytes: return 1;
    case SortKey::kLines: return 2;
  }
  return 2;
}

// One profile key: its exact spelling, the value a first start uses, and
// the field it stores. The table lists the keys in field order, which is
// also the order in which the profile is read and written.
struct ReportSettingKey {
  const char* name;
  int32_t defaultValue;
  int32_t ReportSettings::*field;
};

extern const ReportSettingKey kReportSettingKeys[14];
constexpr int kReportSettingKeyCount = 14;

// The settings of a first start, without a profile.
ReportSettings DefaultReportSettings();

// The key spelled exactly `name` (letter case included), or null.
const ReportSettingKey* FindReportSettingKey(const char* name);

#endif  // DOVI_ENGINE_BASE_REPORT_SETTINGS_H
