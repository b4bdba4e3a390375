// The main window's rules, on the three path strings and the compare box
// alone.
#ifndef DOVI_UI_MAIN_WINDOW_RULES_H
#define DOVI_UI_MAIN_WINDOW_RULES_H

#include "framework/cstring.h"

// Execute is enabled exactly when the input and output paths are not
// empty and, while the compare box is checked, the previous path is not
// empty either. Any byte counts, blanks included.
bool ExecuteAllowed(const CString& inputPath, const CString& outputPath, const CString& prevPath,
                    bool compareChecked);

// The previous report's path for Run: null while the compare box is
// unchecked, whatever the box holds.
const char* PrevPathForRun(const CString& prevPath, bool compareChecked);

#endif  // DOVI_UI_MAIN_WINDOW_RULES_H
