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

// The keys of the period's ends, written after the paths.
struct PeriodKey {
  const char* name;
  CString RunPeriod::*field;
};
const PeriodKey kPeriodKeys[] = {
    {"Since", &RunPeriod::since},
    {"Until", &RunPeriod::until},
};
constexpr int kPeriodKeyCount = static_cast<int>(std::size(kPeriodKeys));

}  // namespace

ReportSettings LoadReportSettings(CWinApp* app, RecentPaths* paths, RunPeriod* period) {
  ReportSettings settings = DefaultReportSettings();
  if (!app) return settings;
  ProfileEntry entries[kReportSettingKeyCount];
  for (int i = 0; i < kReportSettingKeyCount; ++i)
    entries[i] = {kReportSettingKeys[i].name, kReportSettingKeys[i].defaultValue};
  ProfileText texts[kRecentPathKeyCount + kPeriodKeyCount];
  int textCount = 0;
  for (int i = 0; paths && i < kRecentPathKeyCount; ++i)
    texts[textCount++] = {kRecentPathKeys[i].name, QByteArray()};
  const int periodAt = textCount;
  for (int i = 0; period && i < kPeriodKeyCount; ++i)
    texts[textCount++] = {kPeriodKeys[i].name, QByteArray()};
  AfxReadProfile(app->ProfilePath(), QString::fromUtf8(kProfileSection), entries,
                 kReportSettingKeyCount, texts, textCount);
  for (int i = 0; i < kReportSettingKeyCount; ++i)
    settings.*kReportSettingKeys[i].field = entries[i].value;
  for (int i = 0; paths && i < kRecentPathKeyCount; ++i)
    paths->*kRecentPathKeys[i].field = texts[i].value.toStdString();
  for (int i = 0; period && i < kPeriodKeyCount; ++i)
    period->*kPeriodKeys[i].field = texts[periodAt + i].value.toStdString();
  return settings;
}

void SaveReportSettings(CWinApp* app, const ReportSettings& settings, const RecentPaths* paths,
                        const RunPeriod* period) {
  if (!app) return;
  ProfileEntry entries[kReportSettingKeyCount];
  for (int i = 0; i < kReportSettingKeyCount; ++i)
    entries[i] = {kReportSettingKeys[i].name, settings.*kReportSettingKeys[i].field};
  // A path not used yet is not written, so that a profile that had none
  // keeps to the fourteen keys.
  ProfileText texts[kRecentPathKeyCount + kPeriodKeyCount];
  int textCount = 0;
  for (int i = 0; paths && i < kRecentPathKeyCount; ++i) {
    const CString& path = paths->*kRecentPathKeys[i].field;
    if (!path.IsEmpty())
      texts[textCount++] = {kRecentPathKeys[i].name, QByteArray::fromStdString(path.str())};
  }
  // An end of the period is written only while it is set; one cleared
  // since the load has its key taken out (a null text), so that it does
  // not come back at the next start. A profile that never had a period is
  // left as it was.
  for (int i = 0; period && i < kPeriodKeyCount; ++i) {
    const CString& bound = period->*kPeriodKeys[i].field;
    texts[textCount++] = {kPeriodKeys[i].name,
                          bound.IsEmpty() ? QByteArray() : QByteArray::fromStdString(bound.str())};
  }
  AfxWriteProfile(app->ProfilePath(), QString::fromUtf8(kProfileSection), entries,
                  kReportSettingKeyCount, texts, textCount);
}
