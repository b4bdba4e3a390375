// Hooks that answer the layer's file dialogs and message boxes in place of
// the user, and that stand for the desktop's opening of a file, so that
// tests can drive the shell without blocking or starting programs. With
// no hook set, the real dialog or box is shown, the real program started.
#ifndef DOVI_FRAMEWORK_MODAL_HOOKS_H
#define DOVI_FRAMEWORK_MODAL_HOOKS_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

#include "framework/types.h"

struct FileDialogRequest {
  bool open;  // open, else save
  QString title;
  QString initialFileName;
  QString initialDir;  // where the dialog opens when the name has no folder
  QString defaultExt;  // added to a name without one; empty for none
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
  QString details;  // shown below the message; empty for none
  // The buttons after OK, by the id the box returns for each.
  QList<QPair<int, QString>> buttons;
};

// Returns the id of the button that closed the box.
using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;
void AfxSetMessageBoxHook(MessageBoxHook hook);
const MessageBoxHook& AfxMessageBoxHook();

// Opens a file or a folder with the desktop's program for it; returns
// whether that program could be started.
using ShellOpenHook = std::function<bool(const QString& path)>;
void AfxSetShellOpenHook(ShellOpenHook hook);
const ShellOpenHook& AfxShellOpenHook();

#endif  // DOVI_FRAMEWORK_MODAL_HOOKS_H
