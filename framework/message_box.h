// A modal message box with one OK button and the program's name as title.
#ifndef DOVI_FRAMEWORK_MESSAGE_BOX_H
#define DOVI_FRAMEWORK_MESSAGE_BOX_H

#include "framework/types.h"

// `lpszText` is UTF-8; `nType` carries MB_ICONSTOP or MB_ICONINFORMATION.
int AfxMessageBox(const char* lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

#endif  // DOVI_FRAMEWORK_MESSAGE_BOX_H
