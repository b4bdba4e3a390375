#include "ui/settings_profile.h"

#include "framework/app.h"

const char kProfileSection[] = "Dovi";

ReportSettings LoadReportSettings(CWinApp* app) {
  ReportSettings settings = DefaultReportSettings();
  if (!app) return settings;
  for (const ReportSettingKey& key : kReportSettingKeys)
    settings.*key.field = app->GetProfileInt(kProfileSection, key.name, key.defaultValue);
  return settings;
}

void SaveReportSettings(CWinApp* app, const ReportSettings& settings) {
  if (!app) return;
  for (const ReportSettingKey& key : kReportSettingKeys)
    app->WriteProfileInt(kProfileSection, key.name, settings.*key.field);
}
