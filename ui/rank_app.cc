#include "ui/rank_app.h"

#include "ui/dovi_resources.h"
#include "ui/rank_dlg.h"

BEGIN_MESSAGE_MAP(CRankApp, CWinApp)
  ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CRankApp::CRankApp() { AfxRegisterResources(&kDoviResources); }

BOOL CRankApp::InitInstance() {
  Enable3dControls();

  CRankDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;

  // The dialog has closed: end the program rather than run a message loop.
  return FALSE;
}
