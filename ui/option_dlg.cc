/*
 * Shows the report settings and the counted period as check boxes, radio buttons and two date
 * boxes, and takes the user's choices back. The caller fills the members with SetSettings and
 * SetPeriod, runs the dialog, and reads them with GetSettings and GetPeriod once it ends with
 * IDOK. Check boxes and texts travel through DoDataExchange, while the radio buttons are set in
 * OnInitDialog and read in OnOK by hand.
 */
#include "ui/option_dlg.h"

#include "framework/message_box.h"
#include "ui/resource.h"

COptionDlg::COptionDlg(CWnd* pParent)
    : CDialog(IDD_OPTION, pParent),
      OutBytes1(0),
      OutBytes2(0),
      OutBytes3(0),
      OutLast1(0),
      OutLast2(0),
      OutLines1(0),
      OutLines2(0),
      OutLines3(0),
      OutPer(0),
      OutTimes1(0),
      OutTimes2(0),
      // The caller sets these three before DoModal; zero until then.
      Sorttype(0),
      HP_colon(0),
      HP_T_H(0) {}

void COptionDlg::SetSettings(const ReportSettings& s) {
  OutLast1 = s.OutLast1;
  OutLast2 = s.OutLast2;
  OutTimes1 = s.OutTimes1;
  OutTimes2 = s.OutTimes2;
  OutBytes1 = s.OutBytes1;
  OutBytes2 = s.OutBytes2;
  OutBytes3 = s.OutBytes3;
  OutLines1 = s.OutLines1;
  OutLines2 = s.OutLines2;
  OutLines3 = s.OutLines3;
  OutPer = s.OutPer;
  Sorttype = s.Sorttype;
  // No control shows HP_colon: it rides along so that GetSettings hands back what SetSettings
  // received. Leaving it out of either copy would lose the caller's value on OK.
  HP_colon = s.HP_colon;
  HP_T_H = s.HP_T_H;
}

void COptionDlg::SetPeriod(const RunPeriod& period) {
  Since = period.since;
  Until = period.until;
}

RunPeriod COptionDlg::GetPeriod() const { return RunPeriod{Since, Until}; }

ReportSettings COptionDlg::GetSettings() const {
  ReportSettings s;
  s.OutLast1 = OutLast1;
  s.OutLast2 = OutLast2;
  s.OutTimes1 = OutTimes1;
  s.OutTimes2 = OutTimes2;
  s.OutBytes1 = OutBytes1;
  s.OutBytes2 = OutBytes2;
  s.OutBytes3 = OutBytes3;
  s.OutLines1 = OutLines1;
  s.OutLines2 = OutLines2;
  s.OutLines3 = OutLines3;
  s.OutPer = OutPer;
  s.Sorttype = Sorttype;
  s.HP_colon = HP_colon;
  s.HP_T_H = HP_T_H;
  return s;
}

void COptionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OUT_TIMES2, m_outTimes2Check);
  DDX_Control(pDX, IDC_OUT_TIMES1, m_outTimes1Check);
  DDX_Control(pDX, IDC_OUT_LAST2, m_outLast2Check);
  DDX_Control(pDX, IDC_OUT_LAST1, m_outLast1Check);
  DDX_Control(pDX, IDC_OUT_PER, m_outPerCheck);
  DDX_Control(pDX, IDC_OUT_LINES3, m_outLines3Check);
  DDX_Control(pDX, IDC_OUT_LINES2, m_outLines2Check);
  DDX_Control(pDX, IDC_OUT_LINES1, m_outLines1Check);
  DDX_Control(pDX, IDC_OUT_BYTES2, m_outBytes2Check);
  DDX_Control(pDX, IDC_OUT_BYTES3, m_outBytes3Check);
  DDX_Control(pDX, IDC_OUT_BYTES1, m_outBytes1Check);
  // The radio buttons are attached here but have no DDX_Check line, so UpdateData leaves Sorttype
  // and HP_T_H alone.
  DDX_Control(pDX, IDC_HP_TITLE_HANDLE, m_titleHandleRadio);
  DDX_Control(pDX, IDC_HP_HANDLE_TITLE, m_handleTitleRadio);
  DDX_Control(pDX, IDC_SORT_TIMES, m_sortTimesRadio);
  DDX_Control(pDX, IDC_SORT_BYTES, m_sortBytesRadio);
  DDX_Control(pDX, IDC_SORT_LINES, m_sortLinesRadio);
  DDX_Control(pDX, IDC_SINCE, m_sinceEdit);
  DDX_Control(pDX, IDC_UNTIL, m_untilEdit);
  DDX_Check(pDX, IDC_OUT_BYTES1, OutBytes1);
  DDX_Check(pDX, IDC_OUT_BYTES2, OutBytes2);
  DDX_Check(pDX, IDC_OUT_BYTES3, OutBytes3);
  DDX_Check(pDX, IDC_OUT_LAST1, OutLast1);
  DDX_Check(pDX, IDC_OUT_LAST2, OutLast2);
  DDX_Check(pDX, IDC_OUT_LINES1, OutLines1);
  DDX_Check(pDX, IDC_OUT_LINES2, OutLines2);
  DDX_Check(pDX, IDC_OUT_LINES3, OutLines3);
  DDX_Check(pDX, IDC_OUT_PER, OutPer);
  DDX_Check(pDX, IDC_OUT_TIMES1, OutTimes1);
  DDX_Check(pDX, IDC_OUT_TIMES2, OutTimes2);
  DDX_Text(pDX, IDC_SINCE, Since);
  DDX_Text(pDX, IDC_UNTIL, Until);
}

BEGIN_MESSAGE_MAP(COptionDlg, CDialog)
ON_BN_CLICKED(IDC_OUT_BYTES1, OnOutBytes1)
ON_BN_CLICKED(IDC_OUT_LINES1, OnOutLines1)
ON_BN_CLICKED(IDC_OUT_TIMES1, OnOutTimes1)
END_MESSAGE_MAP()

BOOL COptionDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  // The handlers read the check marks, so they must follow the base call, which attaches and fills
  // the boxes. Calling them by hand gives the change boxes their starting state before any click.
  OnOutTimes1();
  OnOutBytes1();
  OnOutLines1();

  switch (SortKeyFrom(Sorttype)) {
    case SortKey::kMessages: m_sortTimesRadio.SendMessage(BM_SETCHECK, 1); break;
    case SortKey::kBytes: m_sortBytesRadio.SendMessage(BM_SETCHECK, 1); break;
    case SortKey::kLines: m_sortLinesRadio.SendMessage(BM_SETCHECK, 1); break;
  }

  // Any nonzero value checks the title-handle radio, and OnOK stores 1 or 0: an HP_T_H of 5 comes
  // back as 1.
  if (HP_T_H != 0) {
    m_titleHandleRadio.SendMessage(BM_SETCHECK, 1);
    m_handleTitleRadio.SendMessage(BM_SETCHECK, 0);
  } else {
    m_titleHandleRadio.SendMessage(BM_SETCHECK, 0);
    m_handleTitleRadio.SendMessage(BM_SETCHECK, 1);
  }

  // The boxes show the form while empty; their labels carry an access key,
  // which a screen reader need not read out.
  SetDlgItemCueBanner(IDC_SINCE, "2026-12-01");
  SetDlgItemCueBanner(IDC_UNTIL, "2026-12-31");
  SetDlgItemAccessibleName(IDC_SINCE, "開始日");
  SetDlgItemAccessibleName(IDC_UNTIL, "終了日");
  return TRUE;
}

// The boxes are read once. A change column whose count column is off is
// stored off and its box shown cleared as the dialog ends; the base OnOK is
// not called, since it would only read the boxes a second time. A period
// that cannot be counted keeps the dialog open with every member as the
// caller set it.
void COptionDlg::OnOK() {
  RunPeriod period;
  if (!CheckPeriodBoxes(&period)) return;
  UpdateData(TRUE);
  // UpdateData has just put the raw texts into Since and Until, so the normalized ones must be
  // stored after it.
  Since = period.since;
  Until = period.until;
  ClearChangeWithoutCount(OutTimes1, OutTimes2, m_outTimes2Check);
  ClearChangeWithoutCount(OutBytes1, OutBytes2, m_outBytes2Check);
  ClearChangeWithoutCount(OutLines1, OutLines2, m_outLines2Check);

  // Lines is the fallback, stored when neither of the other two radios is checked.
  if (m_sortTimesRadio.SendMessage(BM_GETCHECK)) {
    Sorttype = SorttypeOf(SortKey::kMessages);
  } else if (m_sortBytesRadio.SendMessage(BM_GETCHECK)) {
    Sorttype = SorttypeOf(SortKey::kBytes);
  } else {
    Sorttype = SorttypeOf(SortKey::kLines);
  }
  HP_T_H = m_titleHandleRadio.SendMessage(BM_GETCHECK) ? 1 : 0;

  EndDialog(IDOK);
}

// With OutTimes1 0 and OutTimes2 1, the change value becomes 0 and its box is cleared; with
// OutTimes1 1 nothing is touched. The members must already hold the boxes' state.
void COptionDlg::ClearChangeWithoutCount(int32_t count, int32_t& change, CButton& changeCheck) {
  if (count != 0) return;
  change = 0;
  changeCheck.SetCheck(0);
}

// Enables or disables the change box but keeps its check mark, so unchecking and rechecking the
// count brings the earlier choice back. OnOK drops a mark left under an unchecked count.
void COptionDlg::OnOutBytes1() {
  m_outBytes2Check.EnableWindow(m_outBytes1Check.SendMessage(BM_GETCHECK) != 0);
}

void COptionDlg::OnOutLines1() {
  m_outLines2Check.EnableWindow(m_outLines1Check.SendMessage(BM_GETCHECK) != 0);
}

void COptionDlg::OnOutTimes1() {
  m_outTimes2Check.EnableWindow(m_outTimes1Check.SendMessage(BM_GETCHECK) != 0);
}

// The normalized texts are checked and stored, while the message is built from the text as typed.
// `period` is written even when the result is false, so OnOK passes a local and copies it after
// success.
bool COptionDlg::CheckPeriodBoxes(RunPeriod* period) {
  RunPeriod typed;
  m_sinceEdit.GetWindowText(typed.since);
  m_untilEdit.GetWindowText(typed.until);
  *period = RunPeriod{NormalizedBound(typed.since), NormalizedBound(typed.until)};
  // The request is discarded; just the fault matters here. CRankDlg::OnExecute builds its own from
  // the stored period.
  TimeRequest request;
  const PeriodFault fault = SetPeriodRequest(*period, &request);
  if (fault == PeriodFault::kNone) return true;
  AfxMessageBox(PeriodFaultMessage(fault, typed).c_str(), MB_ICONEXCLAMATION);
  GotoDlgCtrl(fault == PeriodFault::kUntil ? &m_untilEdit : &m_sinceEdit);
  return false;
}
