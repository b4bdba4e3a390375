// The application object: one static instance per program, whose
// InitInstance the entry point calls; the program ends when it returns
// FALSE. It also holds the profile and the icon and help services.
#ifndef DOVI_FRAMEWORK_APP_H
#define DOVI_FRAMEWORK_APP_H

#include <QString>
#include <string>
#include <vector>

#include "framework/cstring.h"
#include "framework/message_map.h"
#include "framework/wnd.h"

// What the command line asks of the program: the file it names, if any.
class CCommandLineInfo {
 public:
  CString m_strFileName;  // UTF-8 bytes as given; empty for none
};

class CWinApp : public CCmdTarget {
 public:
  // Null takes the program's name from its version resource.
  explicit CWinApp(const char* lpszAppName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();

  // Qt's styles always draw controls in three dimensions; nothing to do.
  BOOL Enable3dControls() { return TRUE; }

  HICON LoadIcon(UINT nIDResource) const;

  int GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault);
  BOOL WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue);

  // The application's name and the file of its profile.
  QString AppName() const;
  QString ProfilePath() const;

  // The arguments after the program's name, as the entry point received
  // them once Qt took its own.
  void SetCommandLine(int argc, const char* const* argv);
  // The first argument that is no option ("-x"; after "--" none is) is the
  // file name; a file: URL names the file it points to.
  void ParseCommandLine(CCommandLineInfo& rCmdInfo) const;

  // The Help command: shows the help page of the resources.
  void OnHelp();

  CWnd* m_pMainWnd = nullptr;

  DECLARE_MESSAGE_MAP()

 private:
  const char* m_pszAppName;
  std::vector<std::string> m_args;
};

CWinApp* AfxGetApp();

// Makes the language of the registered resources (their version block's
// translation) the default locale and loads Qt's own translations for it,
// whatever the process's locale, so that Qt's dialogs and prompts speak
// the window's language. Needs the Qt application object; once is enough.
void AfxLoadQtTranslations();

// The process's entry: sets up Qt, runs InitInstance of the one
// application object and returns the exit code.
int AfxWinMain(int argc, char* argv[]);

#endif  // DOVI_FRAMEWORK_APP_H
