// The fourteen report settings in the profile: section "Dovi", one
// integer key per field, read and written in field order. The profile is
// read once for the load and replaced once, all fourteen keys together,
// for the save.
#ifndef DOVI_UI_SETTINGS_PROFILE_H
#define DOVI_UI_SETTINGS_PROFILE_H

#include "engine/base/report_settings.h"

class CWinApp;

extern const char kProfileSection[];

// Each key's value, or its default when the profile lacks it. Values are
// taken as they stand, never corrected.
ReportSettings LoadReportSettings(CWinApp* app);
// Writes all fourteen keys, changed or not, in one replacement of the
// profile that keeps its other lines; failures go unnoticed.
void SaveReportSettings(CWinApp* app, const ReportSettings& settings);

#endif  // DOVI_UI_SETTINGS_PROFILE_H
