/*
 * Ties each settings key to its default and its field in one table, which both functions walk: one
 * to fill a record, the other to find an entry by name.
 */
#include "engine/base/report_settings.h"

#include <cstring>

const ReportSettingKey kReportSettingKeys[14] = {
    {"OutLast1", 1, &ReportSettings::OutLast1},   {"OutLast2", 1, &ReportSettings::OutLast2},
    {"OutTimes1", 1, &ReportSettings::OutTimes1}, {"OutTimes2", 1, &ReportSettings::OutTimes2},
    {"OutBytes1", 1, &ReportSettings::OutBytes1}, {"OutBytes2", 0, &ReportSettings::OutBytes2},
    {"OutBytes3", 1, &ReportSettings::OutBytes3}, {"OutLines1", 0, &ReportSettings::OutLines1},
    {"OutLines2", 0, &ReportSettings::OutLines2}, {"OutLines3", 0, &ReportSettings::OutLines3},
    {"OutPer", 1, &ReportSettings::OutPer},       {"Sorttype", 0, &ReportSettings::Sorttype},
    {"HP_colon", 1, &ReportSettings::HP_colon},   {"HP_T_H", 1, &ReportSettings::HP_T_H},
};

ReportSettings DefaultReportSettings() {
  ReportSettings s{};
  // Stores through the member pointer, so OutBytes2 gets 0 and OutPer gets 1; a field without an
  // entry would keep the zero from `s{}`.
  for (const ReportSettingKey& key : kReportSettingKeys) s.*key.field = key.defaultValue;
  return s;
}

const ReportSettingKey* FindReportSettingKey(const char* name) {
  for (const ReportSettingKey& key : kReportSettingKeys) {
    if (std::strcmp(key.name, name) == 0) return &key;
  }
  return nullptr;
}
