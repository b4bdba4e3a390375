// Modal message boxes with the program's name as title: one OK button, or
// OK and buttons of the caller's with details below the message. In every
// box Ctrl+C copies the whole text (title, message and details), as
// desktop message boxes do.
#ifndef DOVI_FRAMEWORK_MESSAGE_BOX_H
#define DOVI_FRAMEWORK_MESSAGE_BOX_H

#include "framework/types.h"

// A button besides OK, and the id the box returns when it is pressed.
struct MessageBoxButton {
  int id;
  const char* text;  // UTF-8
};

// `lpszText` is UTF-8; `nType` carries MB_ICONSTOP, MB_ICONEXCLAMATION or
// MB_ICONINFORMATION.
int AfxMessageBox(const char* lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// The same box with `lpszDetails` (UTF-8, null for none) shown open below
// the message and `buttons` after OK. Returns IDOK (also for Esc and the
// close box) or the id of the button pressed.
int AfxMessageBoxEx(const char* lpszText, UINT nType, const char* lpszDetails,
                    const MessageBoxButton* buttons, int count);

#endif  // DOVI_FRAMEWORK_MESSAGE_BOX_H
