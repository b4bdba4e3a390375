#include "framework/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "framework/modal_hooks.h"
#include "framework/modal_loop.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd* /*pParentWnd*/)
    : m_ofn{nullptr, dwFlags},
      m_bOpenFileDialog(bOpenFileDialog),
      m_defExt(lpszDefExt),
      m_fileName(lpszFileName),
      m_filter(lpszFilter) {}

QStringList CFileDialog::QtNameFilters(const char* lpszFilter) {
  QStringList result;
  const QStringList parts = QString::fromUtf8(lpszFilter ? lpszFilter : "").split(QLatin1Char('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;  // the "||" that ends the list
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    // Qt takes the patterns from the last parentheses and, with the
    // details hidden, shows what comes before them: the name unchanged.
    result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

INT_PTR CFileDialog::DoModal() {
  FileDialogRequest request;
  request.open = m_bOpenFileDialog != FALSE;
  request.title = QString::fromUtf8(m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "");
  request.initialFileName = QString::fromStdString(m_fileName.str());
  request.flags = m_ofn.Flags;
  request.filter = QString::fromStdString(m_filter.str());
  request.nameFilters = QtNameFilters(m_filter.str().c_str());

  if (const FileDialogHook& hook = AfxFileDialogHook()) {
    QString path;
    int result = hook(request, &path);
    if (result != IDOK) return IDCANCEL;
    m_pathName = QFileInfo(path).absoluteFilePath().toUtf8().toStdString();
    return IDOK;
  }

  // Parentless like the dialogs (see CWinApp::OnHelp).
  QFileDialog dialog;
  dialog.setObjectName(QStringLiteral("fileDialog"));
  // Qt's own dialog honours the filter and options the same everywhere.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
  if (request.open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.Flags & OFN_OVERWRITEPROMPT));
  }
  if (!m_defExt.IsEmpty()) dialog.setDefaultSuffix(QString::fromStdString(m_defExt.str()));
  if (!request.nameFilters.isEmpty()) dialog.setNameFilters(request.nameFilters);
  if (!request.initialFileName.isEmpty()) {
    QFileInfo initial(request.initialFileName);
    if (initial.isAbsolute()) dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.isAbsolute() ? initial.fileName() : request.initialFileName);
  }
  if (AfxExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
  m_pathName = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toUtf8().toStdString();
  return IDOK;
}
