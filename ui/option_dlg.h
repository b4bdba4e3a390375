// The options dialog: the report's optional columns, the ranking key, the
// order of title and handle in HP headers, and the period a run counts.
#ifndef DOVI_UI_OPTION_DLG_H
#define DOVI_UI_OPTION_DLG_H

#include <cstdint>

#include "engine/base/report_settings.h"
#include "framework/dialog.h"
#include "ui/run_period.h"

class COptionDlg : public CDialog {
 public:
  explicit COptionDlg(CWnd* pParent = nullptr);

  // All fourteen values at once, for the caller's copies.
  void SetSettings(const ReportSettings& settings);
  ReportSettings GetSettings() const;
  // The period's two texts, each empty for an open end.
  void SetPeriod(const RunPeriod& period);
  RunPeriod GetPeriod() const;

  CButton m_outTimes2Check;
  CButton m_outTimes1Check;
  CButton m_outLast2Check;
  CButton m_outLast1Check;
  CButton m_outPerCheck;
  CButton m_outLines3Check;
  CButton m_outLines2Check;
  CButton m_outLines1Check;
  CButton m_outBytes2Check;
  CButton m_outBytes3Check;
  CButton m_outBytes1Check;
  CButton m_titleHandleRadio;
  CButton m_handleTitleRadio;
  CButton m_sortTimesRadio;
  CButton m_sortBytesRadio;
  CButton m_sortLinesRadio;
  CEdit m_sinceEdit;
  CEdit m_untilEdit;

  int32_t OutBytes1;
  int32_t OutBytes2;
  int32_t OutBytes3;
  int32_t OutLast1;
  int32_t OutLast2;
  int32_t OutLines1;
  int32_t OutLines2;
  int32_t OutLines3;
  int32_t OutPer;
  int32_t OutTimes1;
  int32_t OutTimes2;
  int32_t Sorttype;
  int32_t HP_colon;
  int32_t HP_T_H;
  // The period's ends, named after their profile keys; changed only by OK.
  CString Since;
  CString Until;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // Each change column can be chosen only while its count column is.
  void OnOutBytes1();
  void OnOutLines1();
  void OnOutTimes1();

  DECLARE_MESSAGE_MAP()

 private:
  // OK's rule for one change column and its count column.
  static void ClearChangeWithoutCount(int32_t count, int32_t& change, CButton& changeCheck);
  // OK's check of the two date boxes, made before any box is read into
  // the members: false, with the user told why and the focus on the box
  // to correct, when the period cannot be counted. `period` receives the
  // texts as they will be stored.
  bool CheckPeriodBoxes(RunPeriod* period);
};

#endif  // DOVI_UI_OPTION_DLG_H
