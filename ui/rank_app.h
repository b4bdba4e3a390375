// The application object: shows the main window modally and ends the
// program when it closes.
#ifndef DOVI_UI_RANK_APP_H
#define DOVI_UI_RANK_APP_H

#include "framework/app.h"

class CRankApp : public CWinApp {
 public:
  CRankApp();

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

#endif  // DOVI_UI_RANK_APP_H
