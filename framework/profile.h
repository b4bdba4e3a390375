// The application's profile: an INI file of sections and integer keys.
// Every write replaces the whole file through a temporary file and a
// rename, so a crash or a full disk never leaves half a file behind.
#ifndef DOVI_FRAMEWORK_PROFILE_H
#define DOVI_FRAMEWORK_PROFILE_H

#include <QString>

// $XDG_CONFIG_HOME/<appName>.ini; ~/.config when the variable is unset,
// empty or not an absolute path.
QString AfxProfilePath(const QString& appName);

// The integer under `key` in `section`, or `defaultValue` when the file,
// the section or the key is missing, unreadable or not an integer.
int AfxReadProfileInt(const QString& path, const QString& section, const QString& key,
                      int defaultValue);

// Stores `value` under `key` in `section`, keeping every other line of the
// file. False when the file could not be written.
bool AfxWriteProfileInt(const QString& path, const QString& section, const QString& key,
                        int value);

#endif  // DOVI_FRAMEWORK_PROFILE_H
