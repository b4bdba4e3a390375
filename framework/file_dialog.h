// The common file dialogs: open a file that must exist, or name a file to
// save to, with the caller's title, filter and initial file name.
#ifndef DOVI_FRAMEWORK_FILE_DIALOG_H
#define DOVI_FRAMEWORK_FILE_DIALOG_H

#include <QStringList>

#include "framework/cstring.h"
#include "framework/wnd.h"

class CFileDialog {
 public:
  // `lpszFilter` pairs names and patterns, "Name|*.ext;*.x|...||". With a
  // default extension (without its dot), a name chosen without one takes
  // the extension of the file type chosen (a type of every file adds
  // none), or the default where there is no filter; the type of the
  // initial name's extension is chosen first.
  CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
              const char* lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
              const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);

  // IDOK when the user chose a file, IDCANCEL otherwise.
  INT_PTR DoModal();
  // The full path of the chosen file.
  CString GetPathName() const { return m_pathName; }

  struct FileName {
    const char* lpstrTitle;  // null: the dialog's own title
    DWORD Flags;
    // Where the dialog opens when the initial file name names no folder;
    // null: the working folder.
    const char* lpstrInitialDir;
  } m_ofn;

  // The filter as the Qt dialog receives it. "*.*" means every file, as
  // it does where the filter comes from, so it becomes "*"; the name stays
  // as given.
  static QStringList QtNameFilters(const char* lpszFilter);

 private:
  BOOL m_bOpenFileDialog;
  CString m_defExt;
  CString m_fileName;
  CString m_filter;
  CString m_pathName;
};

#endif  // DOVI_FRAMEWORK_FILE_DIALOG_H
