// Icon resources, loaded on first use and kept for the whole process.
#ifndef DOVI_FRAMEWORK_ICONS_H
#define DOVI_FRAMEWORK_ICONS_H

#include "framework/types.h"
#include "framework/wnd.h"

// Null when the table has no icon `id` or its file cannot be read.
HICON AfxLoadIconResource(UINT id);

#endif  // DOVI_FRAMEWORK_ICONS_H
