#include "models/AppIdentity.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// systemd's unit-name escaping: "\xNN" for a byte.
QString unescape(const QString& text) {
  QByteArray out;
  const QByteArray bytes = text.toUtf8();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
      bool ok = false;
      const int value = QByteArray(bytes.constData() + i + 2, 2).toInt(&ok, 16);
      if (ok && value > 0) {
        out.append(char(value));
        i += 3;
        continue;
      }
    }
    out.append(bytes[i]);
  }
  return QString::fromUtf8(out);
}

std::optional<QString> nonEmpty(QString id) {
  // A D-Bus activated app's slice carries the bus name first: "dbus-:1.2-org.gnome.Nautilus".
  if (id.startsWith(QLatin1String("dbus-:"))) {
    const qsizetype dash = id.indexOf(QLatin1Char('-'), 6);
    id = dash < 0 ? QString() : id.mid(dash + 1);
  }
  if (id.isEmpty() || id.contains(QLatin1Char('/'))) return std::nullopt;
  return id;
}

}  // namespace

namespace AppIdentity {

std::optional<QString> idOfUnit(const QString& unit) {
  const bool scope = unit.endsWith(QLatin1String(".scope"));
  const bool service = unit.endsWith(QLatin1String(".service"));
  const bool slice = unit.endsWith(QLatin1String(".slice"));
  if (!scope && !service && !slice) return std::nullopt;
  QString rest = unit.left(unit.lastIndexOf(QLatin1Char('.')));
  if (rest.startsWith(QLatin1String("snap."))) {
    rest = rest.mid(5);
    if (scope) {
      // snap.<snap>.<app>-<uuid>.scope; the uuid has dashes of its own.
      static const QRegularExpression uuid(QStringLiteral("-[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"));
      const QRegularExpressionMatch match = uuid.match(rest);
      rest = match.hasMatch() ? rest.left(match.capturedStart()) : rest.left(rest.lastIndexOf(QLatin1Char('-')));
    }
    const QStringList parts = rest.split(QLatin1Char('.'));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) return std::nullopt;
    return nonEmpty(unescape(parts[0] + QLatin1Char('_') + parts[1]));
  }
  if (!rest.startsWith(QLatin1String("app-"))) return std::nullopt;
  rest = rest.mid(4);
  if (slice) {
    // app-graphical.slice and the like group many apps; an application's own slice has its id.
    const QString id = unescape(rest);
    if (!id.contains(QLatin1Char('.')) && !id.startsWith(QLatin1String("dbus-:"))) return std::nullopt;
    return nonEmpty(id);
  }
  if (service) {
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) rest = rest.left(at);
  } else {
    const qsizetype dash = rest.lastIndexOf(QLatin1Char('-'));
    if (dash < 0) return std::nullopt;  // a scope's name ends in its random part
    rest = rest.left(dash);
  }
  // A dash in the id itself is escaped, so the first dash left ends the launcher.
  const qsizetype dash = rest.indexOf(QLatin1Char('-'));
  if (dash >= 0) rest = rest.mid(dash + 1);
  return nonEmpty(unescape(rest));
}

std::optional<QString> idOfControlGroup(const QString& text) {
  QString path;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (line.startsWith(QLatin1String("0::"))) {
      path = line.mid(3);
      break;
    }
    const qsizetype first = line.indexOf(QLatin1Char(':'));
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(':'), first + 1);
    if (second > 0 && line.mid(first + 1, second - first - 1) == QLatin1String("name=systemd"))
      path = line.mid(second + 1);
  }
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (qsizetype i = parts.size() - 1; i >= 0; --i) {
    const QString& part = parts[i];
    if (const auto id = idOfUnit(part)) return id;
    if (part.endsWith(QLatin1String(".scope"))) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<QString> applicationFolder(const QString& path) {
  static const QLatin1String kRoots[] = {QLatin1String("/opt/"), QLatin1String("/usr/lib/"),
                                         QLatin1String("/usr/share/"), QLatin1String("/snap/")};
  for (const QLatin1String& root : kRoots) {
    if (!path.startsWith(root)) continue;
    const qsizetype end = path.indexOf(QLatin1Char('/'), root.size());
    if (end <= root.size()) return std::nullopt;  // a file directly in the root, or "//"
    const QString name = path.mid(root.size(), end - root.size());
    // Shared by many programs: the multiarch library folders.
    if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("-linux-"))) return std::nullopt;
    return path.left(end);
  }
  // An AppImage runs from the FUSE mount it makes: /tmp/.mount_<name><six random characters>.
  const QLatin1String mount("/.mount_");
  const qsizetype at = path.indexOf(mount);
  if (at >= 0 && path.startsWith(QLatin1String("/tmp/")) && at == 4) {
    const qsizetype end = path.indexOf(QLatin1Char('/'), at + mount.size());
    if (end > at + mount.size() + 6) return path.left(end);
  }
  return std::nullopt;
}

QString folderTitle(const QString& folder) {
  QString last = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
  if (last.startsWith(QLatin1String(".mount_")) && last.size() > 7 + 6) last = last.mid(7).chopped(6);
  return last;
}

}  // namespace AppIdentity
