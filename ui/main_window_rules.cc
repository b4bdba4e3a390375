/*
 * Decides, from which paths are empty and the compare box, whether a run may start and with which
 * previous path.
 */
#include "ui/main_window_rules.h"

bool ExecuteAllowed(const CString& inputPath, const CString& outputPath, const CString& prevPath,
                    bool compareChecked) {
  if (compareChecked && prevPath.IsEmpty()) return false;
  return !inputPath.IsEmpty() && !outputPath.IsEmpty();
}

const char* PrevPathForRun(const CString& prevPath, bool compareChecked) {
  // The pointer belongs to prevPath, so it must not outlive that string.
  return compareChecked ? static_cast<const char*>(prevPath) : nullptr;
}
