// The program's resource table: dialogs 100, 102 and 129, string 101,
// icon 128, the version block and the help page.
#ifndef DOVI_UI_DOVI_RESOURCES_H
#define DOVI_UI_DOVI_RESOURCES_H

#include "framework/resources.h"

extern const ResourceTable kDoviResources;

#endif  // DOVI_UI_DOVI_RESOURCES_H
