#include "ui/settings_profile.h"

#include <iterator>

#include "framework/app.h"
#include "framework/profile.h"

const char kProfileSection[] = "Dovi";

namespace {

// The keys of the recent paths, in the order they are written.
struct RecentPathKey {
  const char* name;
  CString RecentPaths::*field;
};
const RecentPathKey kRecentPathKeys[] = {
    {"LastInputPath", &RecentPaths::input},
    {"LastOutputPath", &RecentPaths::output},
    {"LastPrevPath", &RecentPaths::prev},
};
constexpr int kRecentPathKeyCount = static_cast<int>(std::size(kRecentPathKeys));

}  // namespace

ReportSettings LoadReportSettings(CWinApp* app, RecentPaths* paths) {
  ReportSettings settings = DefaultReportSettings();
  if (!app) return settings;
  ProfileEntry entries[kReportSettingKeyCount];
  for (int i = 0; i < kReportSettingKeyCount; ++i)
    entries[i] = {kReportSettingKeys[i].name, kReportSettingKeys[i].defaultValue};
  ProfileText texts[kRecentPathKeyCount];
  for (int i = 0; i < kRecentPathKeyCount; ++i) texts[i] = {kRecentPathKeys[i].name, QByteArray()};
  AfxReadProfile(app->ProfilePath(), QString::fromUtf8(kProfileSection), entries,
                 kReportSettingKeyCount, texts, paths ? kRecentPathKeyCount : 0);
  for (int i = 0; i < kReportSettingKeyCount; ++i)
    settings.*kReportSettingKeys[i].field = entries[i].value;
  if (paths) {
    for (int i = 0; i < kRecentPathKeyCount; ++i)
      paths->*kRecentPathKeys[i].field = texts[i].value.toStdString();
  }
  return settings;
}

void SaveReportSettings(CWinApp* app, const ReportSettings& settings, const RecentPaths* paths) {
  if (!app) return;
  ProfileEntry entries[kReportSettingKeyCount];
  for (int i = 0; i < kReportSettingKeyCount; ++i)
    entries[i] = {kReportSettingKeys[i].name, settings.*kReportSettingKeys[i].field};
  // A path not used yet is not written, so that a profile that had none
  // keeps to the fourteen keys.
  ProfileText texts[kRecentPathKeyCount];
  int textCount = 0;
  for (int i = 0; paths && i < kRecentPathKeyCount; ++i) {
    const CString& path = paths->*kRecentPathKeys[i].field;
    if (!path.IsEmpty())
      texts[textCount++] = {kRecentPathKeys[i].name, QByteArray::fromStdString(path.str())};
  }
  AfxWriteProfile(app->ProfilePath(), QString::fromUtf8(kProfileSection), entries,
                  kReportSettingKeyCount, texts, textCount);
}
