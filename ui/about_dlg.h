// The About box: the icon, the version and two lines of credits.
#ifndef DOVI_UI_ABOUT_DLG_H
#define DOVI_UI_ABOUT_DLG_H

#include "framework/dialog.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  DECLARE_MESSAGE_MAP()
};

#endif  // DOVI_UI_ABOUT_DLG_H
