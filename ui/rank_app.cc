#include "ui/rank_app.h"

#include <QtGlobal>

#include "ui/dovi_resources.h"
#include "ui/rank_dlg.h"

BEGIN_MESSAGE_MAP(CRankApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// The icon and the help page live in the program's embedded resources,
// which a static library must register itself.
static void InitDoviResources() { Q_INIT_RESOURCE(dovi); }

CRankApp::CRankApp() {
  InitDoviResources();
  AfxRegisterResources(&kDoviResources);
}

BOOL CRankApp::InitInstance() {
  Enable3dControls();

  // "dovi LOG", as a file manager's "Open with" starts it, opens with the
  // log named.
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);

  CRankDlg dlg;
  dlg.m_inputPath = cmdInfo.m_strFileName;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;

  // The dialog has closed: end the program rather than run a message loop.
  return FALSE;
}
