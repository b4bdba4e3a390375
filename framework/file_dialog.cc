#include "framework/file_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

#include "framework/modal_hooks.h"
#include "framework/modal_loop.h"

namespace {

// The detail view's sizes and dates in the default locale, the window's
// language, rather than in the process's locale as Qt's model has them.
class LocaleDetailsModel : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    enum { kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3 };  // of QFileSystemModel
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case kSizeColumn:
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
      case kTypeColumn:
        // Qt's catalogue has the folder type only under the file dialog's
        // name, not under the icon provider's that the model asks.
        if (files->isDir(source)) return QCoreApplication::translate("QFileDialog", "Folder");
        break;
      case kDateColumn:
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
      default: break;
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// Qt sizes the detail view's columns for English sample texts; the size,
// type and date columns follow their contents instead, and the name column
// takes the rest.
void FitDetailColumns(QFileDialog& dialog) {
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!details) return;
  QHeaderView* header = details->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// The extension a file type adds to a name without one: that of its first
// pattern when the pattern is "*.ext", else none.
QString FilterExtension(const QString& nameFilter) {
  const int open = nameFilter.lastIndexOf(QLatin1Char('('));
  const int close = nameFilter.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return QString();
  const QString first = nameFilter.mid(open + 1, close - open - 1).section(QLatin1Char(' '), 0, 0);
  if (!first.startsWith(QLatin1String("*.")) || first.size() < 3) return QString();
  const QString ext = first.mid(2);
  if (ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))) return QString();
  return ext;
}

}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd* /*pParentWnd*/)
    : m_ofn{nullptr, dwFlags, nullptr},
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
  request.initialDir = QString::fromUtf8(m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "");
  request.defaultExt = QString::fromStdString(m_defExt.str());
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
  dialog.setProxyModel(new LocaleDetailsModel(&dialog));
  FitDetailColumns(dialog);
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
  if (!request.nameFilters.isEmpty()) dialog.setNameFilters(request.nameFilters);
  if (!request.defaultExt.isEmpty()) {
    // The chosen type decides; a type of every file adds nothing, so
    // that a name can still be had without an extension.
    auto follow = [&dialog, &request](const QString& nameFilter) {
      dialog.setDefaultSuffix(request.nameFilters.isEmpty() ? request.defaultExt
                                                            : FilterExtension(nameFilter));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    const QString suffix = QFileInfo(request.initialFileName).suffix();
    for (const QString& f : request.nameFilters) {
      if (!suffix.isEmpty() && FilterExtension(f).compare(suffix, Qt::CaseInsensitive) == 0) {
        dialog.selectNameFilter(f);
        break;
      }
    }
    follow(dialog.selectedNameFilter());
  }
  const bool namesFolder = request.initialFileName.contains(QLatin1Char('/'));
  if (!namesFolder && !request.initialDir.isEmpty()) dialog.setDirectory(request.initialDir);
  if (!request.initialFileName.isEmpty()) {
    QFileInfo initial(request.initialFileName);
    if (initial.isAbsolute()) dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.isAbsolute() ? initial.fileName() : request.initialFileName);
  }
  if (AfxExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return IDCANCEL;
  m_pathName = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toUtf8().toStdString();
  return IDOK;
}
