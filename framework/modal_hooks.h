// Hooks that answer the layer's file dialogs and message boxes in place of
// the user, so that tests can drive the shell without blocking. With no
// hook set, the real dialog or box is shown.
#ifndef DOVI_FRAMEWORK_MODAL_HOOKS_H
#define DOVI_FRAMEWORK_MODAL_HOOKS_H

#include <QString>
#include <QStringList>
#include <functional>

#include "framework/types.h"

struct FileDialogRequest {
  bool open;  // open, else save
  QString title;
  QString initialFileName;
  DWORD flags;
  QString filter;           // as the caller gave it, "Name|pattern||"
  QStringList nameFilters;  // as the Qt dialog receives them
};

// Returns IDOK and sets `path`, or returns IDCANCEL.
using FileDialogHook = std::function<int(const FileDialogRequest& request, QString* path)>;
void AfxSetFileDialogHook(FileDialogHook hook);
const FileDialogHook& AfxFileDialogHook();

struct MessageBoxRequest {
  QString title;
  QString text;
  UINT type;
};

// Returns the button that closed the box.
using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;
void AfxSetMessageBoxHook(MessageBoxHook hook);
const MessageBoxHook& AfxMessageBoxHook();

#endif  // DOVI_FRAMEWORK_MODAL_HOOKS_H
