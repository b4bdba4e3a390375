// The application's profile: an INI file of sections and integer keys.
// Every write replaces the whole file through a temporary file and a
// rename, under a lock on a file beside it, so a crash or a full disk
// never leaves half a file behind and saves of several processes never
// mix. A profile that is no regular file, larger than 1 MiB or no INI
// file at all (not one section, comment or key among its lines) is never
// read (the defaults hold) and never replaced.
#ifndef DOVI_FRAMEWORK_PROFILE_H
#define DOVI_FRAMEWORK_PROFILE_H

#include <QByteArray>
#include <QString>

// $XDG_CONFIG_HOME/<appName>.ini; ~/.config when the variable is unset,
// empty or not an absolute path.
QString AfxProfilePath(const QString& appName);

// One integer key of a section, for reading or writing many at once.
struct ProfileEntry {
  const char* key;
  int value;
};

// One text key of a section; the text is bytes, as a path's are.
struct ProfileText {
  const char* key;
  QByteArray value;
};

// Reads the file once and sets each entry's value to the integer or the
// text under its key in `section`; an entry whose key is missing (or, for
// an integer, holds none) keeps its value, the default.
void AfxReadProfile(const QString& path, const QString& section, ProfileEntry* ints, int intCount,
                    ProfileText* texts, int textCount);

// Stores every entry under its key in `section`, the integers first, in
// the order given, with one replacement of the file that keeps every
// other line. A text that holds a line end cannot be stored and is left
// out; a null text (QByteArray()) removes its key from the section, for a
// value that is no longer set. False when the file could not be written,
// or may not be replaced.
bool AfxWriteProfile(const QString& path, const QString& section, const ProfileEntry* ints,
                     int intCount, const ProfileText* texts, int textCount);

// Reads the file once and sets each entry's value to the integer under
// its key in `section`; an entry whose key is missing or holds no integer
// keeps its value, the default.
void AfxReadProfileInts(const QString& path, const QString& section, ProfileEntry* entries,
                        int count);

// Stores every entry under its key in `section`, in the order given, with
// one replacement of the file that keeps every other line. False when the
// file could not be written, or may not be replaced.
bool AfxWriteProfileInts(const QString& path, const QString& section, const ProfileEntry* entries,
                         int count);

// The integer under `key` in `section`, or `defaultValue` when the file,
// the section or the key is missing, unreadable or not an integer.
int AfxReadProfileInt(const QString& path, const QString& section, const QString& key,
                      int defaultValue);

// Stores `value` under `key` in `section`, keeping every other line of the
// file. False when the file could not be written.
bool AfxWriteProfileInt(const QString& path, const QString& section, const QString& key, int value);

#endif  // DOVI_FRAMEWORK_PROFILE_H
