// The fourteen integer settings that the window, the profile, the command
// line and the engine share. Each field bears the name of its profile key.
#ifndef DOVI_ENGINE_REPORT_SETTINGS_H
#define DOVI_ENGINE_REPORT_SETTINGS_H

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

#endif  // DOVI_ENGINE_REPORT_SETTINGS_H
