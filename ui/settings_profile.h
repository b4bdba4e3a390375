// The fourteen report settings in the profile: section "Dovi", one
// integer key per field, read and written in field order; and after them
// the paths the window last used, so that its file dialogs open where the
// user was, and the period its runs count. The profile is read once for
// the load and replaced once, all keys together, for the save.
#ifndef DOVI_UI_SETTINGS_PROFILE_H
#define DOVI_UI_SETTINGS_PROFILE_H

#include "engine/base/report_settings.h"
#include "framework/cstring.h"
#include "ui/run_period.h"

class CWinApp;

extern const char kProfileSection[];

// The last input log, output report and previous report used, as absolute
// paths; empty for none.
struct RecentPaths {
  CString input;
  CString output;
  CString prev;
};

// Each key's value, or its default when the profile lacks it. Values are
// taken as they stand, never corrected. `paths`, when given, receives the
// recent paths, and `period` the period (keys Since and Until; empty
// where the profile has none).
ReportSettings LoadReportSettings(CWinApp* app, RecentPaths* paths = nullptr,
                                  RunPeriod* period = nullptr);
// Writes all fourteen keys, changed or not, the recent paths that are not
// empty, and, when `period` is given, each end of it that is set, taking
// out the key of an end that is open, in one replacement of the profile
// that keeps its other lines; failures go unnoticed.
void SaveReportSettings(CWinApp* app, const ReportSettings& settings,
                        const RecentPaths* paths = nullptr, const RunPeriod* period = nullptr);

#endif  // DOVI_UI_SETTINGS_PROFILE_H
