#include "framework/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <cerrno>
#include <climits>

namespace {

// A profile larger than this is no profile this program wrote: it is
// neither read nor rewritten, so that a stray huge file (or a link to
// /dev/zero) can neither stall the window nor exhaust the memory.
const qint64 kMaxProfileBytes = 1 << 20;

struct IniLines {
  QList<QByteArray> lines;
  bool ok = false;  // false: the file exists but may not be read or replaced
};

// The section name of a "[name]" line, or a null array for other lines.
QByteArray SectionOf(const QByteArray& line) {
  QByteArray t = line.trimmed();
  if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']'))
    return t.mid(1, t.size() - 2).trimmed();
  return QByteArray();
}

bool SplitKey(const QByteArray& line, QByteArray* key, QByteArray* value) {
  int eq = line.indexOf('=');
  if (eq < 0) return false;
  *key = line.left(eq).trimmed();
  *value = line.mid(eq + 1).trimmed();
  return !key->isEmpty();
}

// A line an INI file can hold: a section, a comment or a key and its
// value, all of it text (no control byte but the tab).
bool IsIniLine(const QByteArray& line) {
  for (char c : line) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\t') || u == 0x7F) return false;
  }
  const QByteArray t = line.trimmed();
  if (t.startsWith(';') || t.startsWith('#')) return true;
  QByteArray key, value;
  return !SectionOf(line).isNull() || SplitKey(line, &key, &value);
}

// An INI file, or one with nothing in it yet: blank lines only, or at
// least one line of the form above.
bool LooksLikeIni(const QList<QByteArray>& lines) {
  bool blank = true;
  for (const QByteArray& line : lines) {
    if (IsIniLine(line)) return true;
    if (!line.trimmed().isEmpty()) blank = false;
  }
  return blank;
}

// Reads the whole profile with one open. Only a regular file of at most
// kMaxProfileBytes is read; the open does not wait for a FIFO's writer.
IniLines ReadLines(const QString& path) {
  IniLines result;
  const QByteArray name = QFile::encodeName(path);
  int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.ok = errno == ENOENT;
    return result;
  }
  struct stat st;
  QByteArray data;
  bool readable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxProfileBytes;
  if (readable) {
    // One byte more than allowed tells a file that grew meanwhile.
    data.resize(kMaxProfileBytes + 1);
    qint64 got = 0;
    while (got < data.size()) {
      ssize_t n = read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) readable = false;
      if (n <= 0) break;
      got += n;
    }
    if (got > kMaxProfileBytes) readable = false;
    data.truncate(got);
  }
  close(fd);
  if (!readable) return result;
  for (QByteArray line : data.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    result.lines.append(line);
  }
  // The split leaves an empty piece after the last line end.
  if (!result.lines.isEmpty() && result.lines.last().isEmpty()) result.lines.removeLast();
  // A file of some other kind under the profile's name (random bytes, a
  // document) is treated like one too large: read as holding nothing, and
  // never replaced, so that saving cannot mangle it.
  if (!LooksLikeIni(result.lines)) {
    result.lines.clear();
    return result;
  }
  result.ok = true;
  return result;
}

bool ParseInt(const QByteArray& text, int* value) {
  bool ok = false;
  qlonglong v = text.toLongLong(&ok, 10);
  if (!ok || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// The text under `key` in `section` of `lines`, blanks around it
// trimmed, if the key is there.
bool FindValue(const QList<QByteArray>& lines, const QByteArray& section, const QByteArray& key,
               QByteArray* value) {
  bool inSection = false;
  for (const QByteArray& line : lines) {
    QByteArray name = SectionOf(line);
    if (!name.isNull()) {
      inSection = name == section;
      continue;
    }
    QByteArray k, v;
    if (inSection && SplitKey(line, &k, &v) && k == key) {
      *value = v;
      return true;
    }
  }
  return false;
}

// A text value is written in double quotes when its own blanks at either
// end, or quotes around it, would otherwise be taken off as it is read.
QByteArray QuotedText(const QByteArray& text) {
  const bool quote =
      text != text.trimmed() || (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'));
  return quote ? '"' + text + '"' : text;
}

QByteArray UnquotedText(const QByteArray& value) {
  if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
    return value.mid(1, value.size() - 2);
  return value;
}

// Stores `value` under `key` in `section` of `lines`: the key's line is
// replaced, or a new one follows the section's last entry, or the section
// is added at the end.
void SetValue(QList<QByteArray>& lines, const QByteArray& section, const QByteArray& key,
              const QByteArray& value) {
  const QByteArray entry = key + '=' + value;
  int sectionLine = -1;
  int insertAt = -1;  // after the last entry of the section
  bool inSection = false;
  for (int i = 0; i < lines.size(); ++i) {
    QByteArray name = SectionOf(lines[i]);
    if (!name.isNull()) {
      if (inSection) break;
      inSection = name == section;
      if (inSection) {
        sectionLine = i;
        insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    QByteArray k, v;
    if (SplitKey(lines[i], &k, &v)) {
      if (k == key) {
        lines[i] = entry;
        return;
      }
      insertAt = i + 1;
    }
  }
  if (sectionLine < 0) {
    lines.append('[' + section + ']');
    lines.append(entry);
  } else {
    lines.insert(insertAt, entry);
  }
}

// Takes the lines of `key` out of `section` of `lines`.
void RemoveValue(QList<QByteArray>& lines, const QByteArray& section, const QByteArray& key) {
  bool inSection = false;
  for (int i = 0; i < lines.size();) {
    QByteArray name = SectionOf(lines[i]);
    if (!name.isNull()) inSection = name == section;
    QByteArray k, v;
    if (name.isNull() && inSection && SplitKey(lines[i], &k, &v) && k == key) {
      lines.removeAt(i);
    } else {
      ++i;
    }
  }
}

// Holds an exclusive flock on the lock file beside the profile, so that
// saves of several processes follow one another whole. Where no lock file
// can be made the save goes on unlocked: each replacement is whole anyway.
class ProfileLock {
 public:
  explicit ProfileLock(const QString& path) {
    const QByteArray name = QFile::encodeName(path + QStringLiteral(".lock"));
    fd_ = open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~ProfileLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

QString AfxProfilePath(const QString& appName) {
  QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.config");
  return base + QLatin1Char('/') + appName + QStringLiteral(".ini");
}

void AfxReadProfile(const QString& path, const QString& section, ProfileEntry* ints, int intCount,
                    ProfileText* texts, int textCount) {
  IniLines ini = ReadLines(path);
  const QByteArray wantSection = section.toUtf8();
  QByteArray raw;
  for (int i = 0; i < intCount; ++i) {
    int value;
    if (FindValue(ini.lines, wantSection, QByteArray(ints[i].key), &raw) && ParseInt(raw, &value))
      ints[i].value = value;
  }
  for (int i = 0; i < textCount; ++i) {
    if (FindValue(ini.lines, wantSection, QByteArray(texts[i].key), &raw))
      texts[i].value = UnquotedText(raw);
  }
}

bool AfxWriteProfile(const QString& path, const QString& section, const ProfileEntry* ints,
                     int intCount, const ProfileText* texts, int textCount) {
  QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) return false;
  ProfileLock lock(path);
  // Read under the lock: what another process saved last is kept, but
  // for the keys written here.
  IniLines ini = ReadLines(path);
  // A file that exists but may not be read (or is too large, or no
  // regular file, or no INI file) is left alone rather than replaced by
  // one that has lost what it held.
  if (!ini.ok) return false;
  const QByteArray wantSection = section.toUtf8();
  for (int i = 0; i < intCount; ++i)
    SetValue(ini.lines, wantSection, QByteArray(ints[i].key), QByteArray::number(ints[i].value));
  for (int i = 0; i < textCount; ++i) {
    if (texts[i].value.isNull()) {
      RemoveValue(ini.lines, wantSection, QByteArray(texts[i].key));
      continue;
    }
    // A line end cannot be stored in a line: such a text is not written.
    if (texts[i].value.contains('\n') || texts[i].value.contains('\r')) continue;
    SetValue(ini.lines, wantSection, QByteArray(texts[i].key), QuotedText(texts[i].value));
  }

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const QByteArray& line : ini.lines) {
    file.write(line);
    file.write("\n");
  }
  return file.commit();
}

void AfxReadProfileInts(const QString& path, const QString& section, ProfileEntry* entries,
                        int count) {
  AfxReadProfile(path, section, entries, count, nullptr, 0);
}

bool AfxWriteProfileInts(const QString& path, const QString& section, const ProfileEntry* entries,
                         int count) {
  return AfxWriteProfile(path, section, entries, count, nullptr, 0);
}

int AfxReadProfileInt(const QString& path, const QString& section, const QString& key,
                      int defaultValue) {
  const QByteArray name = key.toUtf8();
  ProfileEntry entry = {name.constData(), defaultValue};
  AfxReadProfileInts(path, section, &entry, 1);
  return entry.value;
}

bool AfxWriteProfileInt(const QString& path, const QString& section, const QString& key,
                        int value) {
  const QByteArray name = key.toUtf8();
  ProfileEntry entry = {name.constData(), value};
  return AfxWriteProfileInts(path, section, &entry, 1);
}
