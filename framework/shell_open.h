// Opening a file or a folder with the program the desktop has for it.
#ifndef DOVI_FRAMEWORK_SHELL_OPEN_H
#define DOVI_FRAMEWORK_SHELL_OPEN_H

// `path` is UTF-8, relative to the working folder or absolute. False when
// no program could be started for it.
bool AfxShellOpen(const char* path);

#endif  // DOVI_FRAMEWORK_SHELL_OPEN_H
