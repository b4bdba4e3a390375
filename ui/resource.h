// Resource and control ids of the program's dialogs, strings and icon.
#ifndef DOVI_UI_RESOURCE_H
#define DOVI_UI_RESOURCE_H

constexpr unsigned IDD_ABOUTBOX = 100;
// A string id, not a command: OnInitDialog looks up the About item's label with it, while the item
// itself sends IDM_ABOUTBOX.
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDD_DOVI_DIALOG = 102;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDD_OPTION = 129;

// Main window.
constexpr int IDC_INPUT_PATH = 1000;
constexpr int IDC_BROWSE_INPUT = 1001;
constexpr int IDC_OUTPUT_PATH = 1002;
constexpr int IDC_BROWSE_OUTPUT = 1003;
// Control ids are not contiguous, here jumping from 1003 to 1009, so the controls cannot be
// reached by counting up from a first id.
constexpr int IDC_PREV_PATH = 1009;
constexpr int IDC_ABOUT = 1010;
constexpr int IDC_EXECUTE = 1011;
constexpr int IDC_BROWSE_PREV = 1012;
constexpr int IDC_COMPARE = 1013;
constexpr int IDC_OPTIONS = 1014;

// Options dialog.
constexpr int IDC_HP_TITLE_HANDLE = 1023;
constexpr int IDC_HP_HANDLE_TITLE = 1024;
constexpr int IDC_SORT_TIMES = 1027;
constexpr int IDC_SORT_BYTES = 1028;
constexpr int IDC_SORT_LINES = 1029;
constexpr int IDC_OUT_BYTES1 = 1030;
constexpr int IDC_OUT_BYTES2 = 1031;
constexpr int IDC_OUT_BYTES3 = 1032;
constexpr int IDC_OUT_LINES1 = 1033;
constexpr int IDC_OUT_LINES2 = 1034;
constexpr int IDC_OUT_LINES3 = 1035;
constexpr int IDC_OUT_PER = 1036;
constexpr int IDC_OUT_LAST2 = 1038;
constexpr int IDC_OUT_TIMES1 = 1040;
constexpr int IDC_OUT_TIMES2 = 1041;
constexpr int IDC_OUT_LAST1 = 1044;
// The period counted: its first and its last day.
constexpr int IDC_SINCE = 1045;
constexpr int IDC_UNTIL = 1046;

// The completion box's buttons besides OK, by the ids the box returns.
constexpr int IDC_OPEN_REPORT = 1100;
constexpr int IDC_OPEN_FOLDER = 1101;

// The system-menu command of the About item.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

#endif  // DOVI_UI_RESOURCE_H
