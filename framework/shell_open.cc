/*
 * Resolves a path against the working folder, then hands it to the hook or the desktop.
 */
#include "framework/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "framework/modal_hooks.h"

bool AfxShellOpen(const char* path) {
  // Null is taken as an empty path.
  const QString absolute = QFileInfo(QString::fromUtf8(path ? path : "")).absoluteFilePath();
  if (const ShellOpenHook& hook = AfxShellOpenHook()) return hook(absolute);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}
