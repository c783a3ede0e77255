/*
 * Turns os-release text into a display name for the distribution. `field` picks one KEY=value
 * entry out of a text, and `fullName` and `shortName` build on it without touching the disk, so
 * they work on text from any root. The two distribution functions feed them the running system's
 * file and keep the answer in a static, so a later change to that file shows only after a restart.
 */
#include "platform/OSRelease.h"

#include "platform/KernelRoot.h"

namespace {

const QString& fallback() {
  static const QString text = QStringLiteral("System");
  return text;
}

QByteArray liveText() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
    if (const auto text = KernelRoot::readFile(path)) return *text;
  return {};
}

}  // namespace

namespace OSRelease {

std::optional<QString> field(QByteArrayView text, QByteArrayView key) {
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    QByteArrayView line = text.sliced(start, end - start).trimmed();
    start = end + 1;
    // The byte after the key must be '=', so asking for ID skips ID_LIKE=. The first matching line
    // wins.
    if (!line.startsWith(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
    QByteArrayView value = line.sliced(key.size() + 1);
    QByteArray plain;
    if (!value.isEmpty() && (value.front() == '"' || value.front() == '\'')) {
      const char quote = value.front();
      for (qsizetype i = 1; i < value.size() && value[i] != quote; ++i) {
        // Backslash escapes count only inside double quotes: "a\"b" gives a"b, while single quotes
        // keep the backslash.
        if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
        plain.append(value[i]);
      }
    } else {
      plain = value.toByteArray();
    }
    return QString::fromUtf8(plain).trimmed();
  }
  return std::nullopt;
}

QString fullName(QByteArrayView text) {
  const auto name = field(text, "NAME");
  return name && !name->isEmpty() ? *name : fallback();
}

QString shortName(QByteArrayView text) {
  QString name = fullName(text);
  // At most one suffix goes: "Debian GNU/Linux" becomes "Debian".
  for (const QLatin1String suffix : {QLatin1String(" GNU/Linux"), QLatin1String(" Linux")})
    if (name.size() > suffix.size() && name.endsWith(suffix)) {
      name.chop(suffix.size());
      break;
    }
  return name;
}

QString distributionName() {
  static const QString name = shortName(liveText());
  return name;
}

QString distributionFullName() {
  static const QString name = fullName(liveText());
  return name;
}

}  // namespace OSRelease
