/*
 * Holds one process-wide hook of each kind, empty until set; setting replaces the previous hook,
 * and an empty one tests false, which AfxShellOpen takes as no hook.
 */
#include "framework/modal_hooks.h"

#include <utility>

namespace {
FileDialogHook g_fileDialogHook;
MessageBoxHook g_messageBoxHook;
ShellOpenHook g_shellOpenHook;
}  // namespace

void AfxSetFileDialogHook(FileDialogHook hook) { g_fileDialogHook = std::move(hook); }
// The reference is to the global itself, so a later set changes what it sees.
const FileDialogHook& AfxFileDialogHook() { return g_fileDialogHook; }
void AfxSetMessageBoxHook(MessageBoxHook hook) { g_messageBoxHook = std::move(hook); }
const MessageBoxHook& AfxMessageBoxHook() { return g_messageBoxHook; }
void AfxSetShellOpenHook(ShellOpenHook hook) { g_shellOpenHook = std::move(hook); }
const ShellOpenHook& AfxShellOpenHook() { return g_shellOpenHook; }
