// The few plain types, command ids, message ids and style bits that the
// shell and its resource data use, with the numeric values their templates
// were written with. Only what the shell relies on is here.
#ifndef DOVI_FRAMEWORK_TYPES_H
#define DOVI_FRAMEWORK_TYPES_H

#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

class CIcon;
using HICON = const CIcon*;
struct DropFilesInfo;
using HDROP = const DropFilesInfo*;

// Dialog results and the standard command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;
constexpr UINT ID_HELP = 0xE146;

// Messages that reach a message map or go through SendMessage.
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;

// Notification codes of WM_COMMAND.
constexpr UINT BN_CLICKED = 0;
constexpr UINT EN_CHANGE = 0x0300;

// WM_SETICON.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// System commands.
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_RESTORE = 0xF120;

// Menu item flags.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;

// System metrics.
constexpr int SM_CXICON = 11;

// Message box types.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_GROUP = 0x00020000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;  // same bit as WS_GROUP, on windows
constexpr DWORD WS_TABSTOP = 0x00010000u;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;
constexpr DWORD DS_SETFONT = 0x0040u;
constexpr DWORD DS_MODALFRAME = 0x0080u;

// Control styles.
constexpr DWORD BS_PUSHBUTTON = 0x0000u;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001u;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003u;
constexpr DWORD BS_GROUPBOX = 0x0007u;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009u;
constexpr DWORD BS_TYPEMASK = 0x000Fu;
constexpr DWORD SS_LEFT = 0x0000u;
constexpr DWORD SS_ICON = 0x0003u;
constexpr DWORD SS_TYPEMASK = 0x001Fu;
constexpr DWORD SS_NOPREFIX = 0x0080u;
constexpr DWORD ES_AUTOHSCROLL = 0x0080u;

// Open-file flags.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x0002u;
constexpr DWORD OFN_HIDEREADONLY = 0x0004u;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000u;

#endif  // DOVI_FRAMEWORK_TYPES_H
