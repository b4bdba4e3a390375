/*
 * Moves the report settings between the struct and the profile through a temporary entry array.
 * One key table drives both directions, so loading and saving cannot differ in names or order.
 */
#include "ui/settings_profile.h"

#include "framework/app.h"
#include "framework/profile.h"

const char kProfileSection[] = "Dovi";

ReportSettings LoadReportSettings(CWinApp* app) {
  ReportSettings settings = DefaultReportSettings();
  if (!app) return settings;
  ProfileEntry entries[kReportSettingKeyCount];
  for (int i = 0; i < kReportSettingKeyCount; ++i)
    entries[i] = {kReportSettingKeys[i].name, kReportSettingKeys[i].defaultValue};
  // The entries go in holding the defaults, and index i ties each one to its table row both before
  // and after the read.
  AfxReadProfileInts(app->ProfilePath(), QString::fromUtf8(kProfileSection), entries,
                     kReportSettingKeyCount);
  for (int i = 0; i < kReportSettingKeyCount; ++i)
    settings.*kReportSettingKeys[i].field = entries[i].value;
  return settings;
}

void SaveReportSettings(CWinApp* app, const ReportSettings& settings) {
  if (!app) return;
  ProfileEntry entries[kReportSettingKeyCount];
  for (int i = 0; i < kReportSettingKeyCount; ++i)
    entries[i] = {kReportSettingKeys[i].name, settings.*kReportSettingKeys[i].field};
  AfxWriteProfileInts(app->ProfilePath(), QString::fromUtf8(kProfileSection), entries,
                      kReportSettingKeyCount);
}
