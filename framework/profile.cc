#include "framework/profile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <climits>

namespace {

struct IniLines {
  QList<QByteArray> lines;
  bool ok = false;  // false: the file exists but could not be read
};

IniLines ReadLines(const QString& path) {
  IniLines result;
  QFile file(path);
  if (!file.exists()) {
    result.ok = true;
    return result;
  }
  if (!file.open(QIODevice::ReadOnly)) return result;
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return result;
  for (QByteArray line : data.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    result.lines.append(line);
  }
  // The split leaves an empty piece after the last line end.
  if (!result.lines.isEmpty() && result.lines.last().isEmpty()) result.lines.removeLast();
  result.ok = true;
  return result;
}

// The section name of a "[name]" line, or a null array for other lines.
QByteArray SectionOf(const QByteArray& line) {
  QByteArray t = line.trimmed();
  if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']')) return t.mid(1, t.size() - 2).trimmed();
  return QByteArray();
}

bool SplitKey(const QByteArray& line, QByteArray* key, QByteArray* value) {
  int eq = line.indexOf('=');
  if (eq < 0) return false;
  *key = line.left(eq).trimmed();
  *value = line.mid(eq + 1).trimmed();
  return !key->isEmpty();
}

bool ParseInt(const QByteArray& text, int* value) {
  bool ok = false;
  qlonglong v = text.toLongLong(&ok, 10);
  if (!ok || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

QString AfxProfilePath(const QString& appName) {
  QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QLatin1Char('/') + appName + QStringLiteral(".ini");
}

int AfxReadProfileInt(const QString& path, const QString& section, const QString& key,
                      int defaultValue) {
  IniLines ini = ReadLines(path);
  const QByteArray wantSection = section.toUtf8();
  const QByteArray wantKey = key.toUtf8();
  bool inSection = false;
  for (const QByteArray& line : ini.lines) {
    QByteArray name = SectionOf(line);
    if (!name.isNull()) {
      inSection = name == wantSection;
      continue;
    }
    QByteArray k, v;
    if (inSection && SplitKey(line, &k, &v) && k == wantKey) {
      int value;
      return ParseInt(v, &value) ? value : defaultValue;
    }
  }
  return defaultValue;
}

bool AfxWriteProfileInt(const QString& path, const QString& section, const QString& key,
                        int value) {
  IniLines ini = ReadLines(path);
  // A file that exists but cannot be read is left alone rather than
  // replaced by one that has lost its other entries.
  if (!ini.ok) return false;
  const QByteArray wantSection = section.toUtf8();
  const QByteArray wantKey = key.toUtf8();
  const QByteArray entry = wantKey + '=' + QByteArray::number(value);

  QList<QByteArray>& lines = ini.lines;
  int sectionLine = -1;
  int insertAt = -1;  // after the last entry of the section
  bool replaced = false;
  bool inSection = false;
  for (int i = 0; i < lines.size() && !replaced; ++i) {
    QByteArray name = SectionOf(lines[i]);
    if (!name.isNull()) {
      if (inSection) break;
      inSection = name == wantSection;
      if (inSection) {
        sectionLine = i;
        insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    QByteArray k, v;
    if (SplitKey(lines[i], &k, &v)) {
      if (k == wantKey) {
        lines[i] = entry;
        replaced = true;
      }
      insertAt = i + 1;
    }
  }
  if (!replaced) {
    if (sectionLine < 0) {
      lines.append('[' + wantSection + ']');
      lines.append(entry);
    } else {
      lines.insert(insertAt, entry);
    }
  }

  QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const QByteArray& line : lines) {
    file.write(line);
    file.write("\n");
  }
  return file.commit();
}
