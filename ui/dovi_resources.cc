// The resource script, as data: every control with its id, class, styles,
// text and rectangle in dialog units, in template order, which is also the
// tab order.
#include "ui/dovi_resources.h"

#include <iterator>

#include "dovi_version.h"
#include "ui/resource.h"

namespace {

// Part of the style of every row below; without WS_VISIBLE a control would be created but not
// shown.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Shared by all three templates at 9 points. Dialog units scale with the dialog's font, so another
// face or size changes the size of every control and window.
constexpr const char kDialogFont[] = "ＭＳ Ｐゴシック";

// About box.
const ControlTemplate kAboutControls[] = {
    {IDC_STATIC, kClassStatic, kChild | SS_ICON, nullptr, 5, 5, 18, 20, IDR_MAINFRAME},
    {IDC_STATIC, kClassStatic, kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP,
     "Dovi Version " DOVI_VERSION, 30, 11, 75, 8, 0},
    {IDC_STATIC, kClassStatic, kChild | SS_LEFT | WS_GROUP, "会議室の発言量ランキング作成ツール",
     30, 30, 132, 10, 0},
    {IDOK, kClassButton, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "OK", 132, 7, 45, 14,
     0},
    {IDC_STATIC, kClassStatic, kChild | SS_LEFT | WS_GROUP, "Dovi 開発チーム", 43, 40, 105, 8, 0},
};

// The two zeros are the position, then come width and height. The lowest row ends at 40 + 8 = 48,
// within the height of 55.
const DialogTemplate kAboutDialog = {
    IDD_ABOUTBOX,
    "ﾊﾞｰｼﾞｮﾝ情報",
    0,
    0,
    183,
    55,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    kDialogFont,
    9,
    kAboutControls,
    static_cast<int>(std::size(kAboutControls)),
};

// Main window.
constexpr DWORD kPathEdit = kChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
// The previous report's path box and its browse button start disabled, matching a comparison check
// box that starts clear; code must enable both when it is ticked. ES_AUTOHSCROLL lets a path run
// past the 90 units its box shows.
const ControlTemplate kMainControls[] = {
    {IDC_STATIC, kClassStatic, kChild | SS_LEFT | WS_GROUP, "入力ﾌｧｲﾙ名", 5, 5, 38, 8, 0},
    {IDC_INPUT_PATH, kClassEdit, kPathEdit, nullptr, 5, 15, 90, 14, 0},
    {IDC_BROWSE_INPUT, kClassButton, kChild | WS_TABSTOP, "参照", 100, 15, 20, 14, 0},
    {IDC_STATIC, kClassStatic, kChild | SS_LEFT | WS_GROUP, "出力ﾌｧｲﾙ名", 5, 35, 38, 8, 0},
    {IDC_OUTPUT_PATH, kClassEdit, kPathEdit, nullptr, 5, 45, 90, 14, 0},
    {IDC_BROWSE_OUTPUT, kClassButton, kChild | WS_TABSTOP, "参照", 100, 45, 20, 14, 0},
    {IDC_COMPARE, kClassButton, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, "前回との比較", 5, 65, 90, 9,
     0},
    {IDC_PREV_PATH, kClassEdit, kPathEdit | WS_DISABLED, nullptr, 5, 75, 90, 14, 0},
    {IDC_BROWSE_PREV, kClassButton, kChild | WS_TABSTOP | WS_DISABLED, "参照", 100, 75, 20, 14, 0},
    {IDC_EXECUTE, kClassButton, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, "実行(&X)", 135, 5, 45, 14,
     0},
    {IDCANCEL, kClassButton, kChild | WS_TABSTOP, "閉じる(&C)", 135, 23, 45, 14, 0},
    {IDC_OPTIONS, kClassButton, kChild | WS_TABSTOP, "設定(&O)", 135, 57, 45, 14, 0},
    {IDC_ABOUT, kClassButton, kChild | WS_TABSTOP, "&About", 135, 75, 45, 14, 0},
};

// Alone of the three it has WS_VISIBLE, a minimize box, which needs WS_SYSMENU beside it, and
// WS_EX_APPWINDOW, which gives the window a taskbar button.
const DialogTemplate kMainDialog = {
    IDD_DOVI_DIALOG,
    "Dovi",
    0,
    0,
    187,
    99,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
    WS_EX_APPWINDOW,
    kDialogFont,
    9,
    kMainControls,
    static_cast<int>(std::size(kMainControls)),
};

// Options dialog.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// Each check box is a choice by itself and so a tab stop, while kRadio leaves that style out
// because arrow keys move within a radio group.
constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
// A plain text box: nothing in the style restricts what is typed to a date, so whoever reads the
// text has to check it.
constexpr DWORD kDateEdit = kChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
// A group runs from one WS_GROUP row to the next, and automatic radio buttons clear only the
// others in their group. The flag on the second group box therefore keeps a choice of slash format
// from clearing the sort order. In the output items, a row is one quantity and the columns at 10,
// 60 and 125 are its value, its change and its average per post; rows are 13 units apart, so the
// line counts stand at 104 + 13 = 117.
const ControlTemplate kOptionControls[] = {
    {IDC_STATIC, kClassButton, kChild | BS_GROUPBOX | WS_GROUP, "順位の決定方法", 5, 5, 85, 55, 0},
    {IDC_SORT_TIMES, kClassButton, kRadio, "発言回数順(&S)", 10, 18, 55, 10, 0},
    {IDC_SORT_BYTES, kClassButton, kRadio, "文字数順(&B)", 10, 31, 55, 10, 0},
    {IDC_SORT_LINES, kClassButton, kRadio, "行数順(&L)", 10, 44, 55, 10, 0},
    {IDC_STATIC, kClassButton, kChild | BS_GROUPBOX | WS_GROUP, "HPのｽﾗｯｼｭの形式", 95, 5, 85, 40,
     0},
    {IDC_HP_TITLE_HANDLE, kClassButton, kRadio, "ﾀｲﾄﾙ／ﾊﾝﾄﾞﾙ(&T)", 100, 19, 60, 10, 0},
    {IDC_HP_HANDLE_TITLE, kClassButton, kRadio, "ﾊﾝﾄﾞﾙ／ﾀｲﾄﾙ(&H)", 100, 31, 60, 10, 0},
    {IDC_STATIC, kClassButton, kChild | BS_GROUPBOX, "出力項目の設定", 5, 65, 175, 78, 0},
    {IDC_OUT_LAST1, kClassButton, kCheck, "前回順位", 10, 78, 40, 10, 0},
    {IDC_OUT_LAST2, kClassButton, kCheck, "順位の増減", 60, 78, 60, 10, 0},
    {IDC_OUT_TIMES1, kClassButton, kCheck, "発言回数", 10, 91, 40, 10, 0},
    {IDC_OUT_TIMES2, kClassButton, kCheck, "発言回数の増減", 60, 91, 60, 10, 0},
    {IDC_OUT_BYTES1, kClassButton, kCheck, "文字数", 10, 104, 40, 10, 0},
    {IDC_OUT_BYTES2, kClassButton, kCheck, "文字数の増減", 60, 104, 60, 10, 0},
    {IDC_OUT_BYTES3, kClassButton, kCheck, "文字数／回", 125, 104, 45, 10, 0},
    {IDC_OUT_LINES1, kClassButton, kCheck, "行数", 10, 117, 40, 10, 0},
    {IDC_OUT_LINES2, kClassButton, kCheck, "行数の増減", 60, 117, 60, 10, 0},
    {IDC_OUT_LINES3, kClassButton, kCheck, "行数／回", 125, 117, 45, 10, 0},
    {IDC_OUT_PER, kClassButton, kCheck, "比率", 10, 130, 40, 10, 0},
    {IDOK, kClassButton, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "OK", 185, 10, 45, 14,
     0},
    {IDCANCEL, kClassButton, kChild | WS_TABSTOP | WS_GROUP, "ｷｬﾝｾﾙ", 185, 28, 45, 14, 0},
    // The period counted, below the rest and after it in tab order; each
    // label stands just before its box, whose buddy it is.
    {IDC_STATIC, kClassButton, kChild | BS_GROUPBOX | WS_GROUP, "集計期間（空欄なら全期間）", 5,
     148, 225, 33, 0},
    {IDC_STATIC, kClassStatic, kChild | SS_LEFT | WS_GROUP, "開始日(&F):", 10, 164, 36, 8, 0},
    {IDC_SINCE, kClassEdit, kDateEdit, nullptr, 47, 161, 68, 14, 0},
    {IDC_STATIC, kClassStatic, kChild | SS_LEFT | WS_GROUP, "終了日(&U):", 121, 164, 36, 8, 0},
    {IDC_UNTIL, kClassEdit, kDateEdit, nullptr, 157, 161, 68, 14, 0},
};

// The period's group box ends at 148 + 33 = 181, leaving 5 units of the height of 186; a further
// row below it needs a taller dialog.
const DialogTemplate kOptionDialog = {
    IDD_OPTION,
    "ｵﾌﾟｼｮﾝの設定",
    0,
    0,
    235,
    186,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    kDialogFont,
    9,
    kOptionControls,
    static_cast<int>(std::size(kOptionControls)),
};

// Holds pointers, not copies; the templates are static, so they stay valid for the whole run. A
// new template has to be added here to be reached through kDoviResources.
const DialogTemplate* const kDialogs[] = {&kAboutDialog, &kMainDialog, &kOptionDialog};

// The & makes A the access key and is not itself displayed.
const StringResource kStrings[] = {
    {IDS_ABOUTBOX, "ﾊﾞｰｼﾞｮﾝ情報(Dovi) (&A)..."},
};

// The ":/" prefix is a Qt resource path, so the icon is built into the program, not read from
// disk. The About box's first control shows it by the same id.
const IconResource kIcons[] = {
    {IDR_MAINFRAME, ":/dovi/dovi.ico"},
};

// Written by hand, apart from the DOVI_VERSION that the About box shows: changing that leaves
// these as they are. The number lists and the strings repeat the same version, so they change
// together.
const VersionResource kVersion = {
    {1, 0, 0, 1}, {1, 0, 0, 1},         "1, 0, 0, 1", "1, 0, 0, 1", "Dovi",
    "Dovi",       "Dovi MFC ｱﾌﾟﾘｹｰｼｮﾝ", "",           0x0411,       1200,
};

}  // namespace

// The one object here outside the unnamed namespace, through which other files reach the tables.
// Each array goes with its count because a pointer doesn't carry its length.
const ResourceTable kDoviResources = {
    kDialogs,  static_cast<int>(std::size(kDialogs)),
    kStrings,  static_cast<int>(std::size(kStrings)),
    kIcons,    static_cast<int>(std::size(kIcons)),
    &kVersion, ":/dovi/help.html",
};
