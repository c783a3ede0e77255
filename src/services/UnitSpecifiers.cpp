/*
 * Replaces the "%" specifiers in one string taken from a unit file. expand walks the text once,
 * having split the unit's name with namesOf, and asks resolve for the value behind each letter;
 * the first letter without a value ends the walk and is reported back. The Manager passed in
 * chooses between a user's folders and the fixed system ones. forUser reads the XDG variables when
 * the Manager is built, while the temporary folder is looked up anew at each use.
 */
#include "services/UnitSpecifiers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

#include "platform/HostFacts.h"
#include "platform/UserNames.h"

namespace UnitSpecifiers {

namespace {

// "tpl@a-b.service" splits into prefix "tpl", instance "a-b" and withoutType "tpl@a-b".
struct Names {
  QString prefix;                 // before the first "@", else the name without its type
  // Present but empty for a bare template such as "tpl@.service", which %f treats differently from
  // a plain unit.
  std::optional<QString> instance;  // between "@" and the type; absent for a plain unit
  QString withoutType;
};

Names namesOf(const QString& unit) {
  Names n;
  const qsizetype dot = unit.lastIndexOf(QLatin1Char('.'));
  // Only the last dot ends the name, so "a.b.service" gives "a.b". A dot at index 0 does not
  // count, which keeps the name from becoming empty.
  n.withoutType = dot > 0 ? unit.left(dot) : unit;
  const qsizetype at = n.withoutType.indexOf(QLatin1Char('@'));
  if (at < 0) {
    n.prefix = n.withoutType;
  } else {
    n.prefix = n.withoutType.left(at);
    n.instance = n.withoutType.mid(at + 1);
  }
  return n;
}

// Gives -1 for a character that is no hex digit; unescape tests for that before it does arithmetic
// with the result.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An escaped name part as a path: "-" alone is "/", else "/" before the unescaped part, which must be a
// normalised relative path.
std::optional<QString> pathUnescape(const QString& part) {
  if (part.isEmpty()) return std::nullopt;
  // Handled before unescaping, because "-" would become "/" and fail the leading slash test below.
  if (part == QLatin1String("-")) return QStringLiteral("/");
  const QString plain = unescape(part);
  // "a-b" unescapes to "a/b" and passes, while "a-" becomes "a/" and is refused.
  if (plain.startsWith(QLatin1Char('/')) || plain.endsWith(QLatin1Char('/'))) return std::nullopt;
  const QString path = QLatin1Char('/') + plain;
  // The slash put in front lets these tests catch a first component too: "..-etc" becomes
  // "/../etc".
  if (path.contains(QLatin1String("//")) || path.contains(QLatin1String("/./")) || path.contains(QLatin1String("/../")) ||
      path.endsWith(QLatin1String("/.")) || path.endsWith(QLatin1String("/..")))
    return std::nullopt;
  return path;
}

// $TMPDIR, $TEMP or $TMP when one is an absolute path, else the fallback.
QString temporaryFolder(const QString& fallback) {
  for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
    const QString value = qEnvironmentVariable(name);
    if (value.startsWith(QLatin1Char('/'))) return value;
  }
  return fallback;
}

QString cgroupRoot(const Manager& m) {
  if (!m.user) return QString();
  return QStringLiteral("/user.slice/user-%1.slice/user@%1.service").arg(m.uid);
}

// No value means the specifier is refused; an empty string is a valid value and simply adds
// nothing to the text.
std::optional<QString> resolve(QChar c, const QString& unit, const Names& n, const QString& fragment, const Manager& m) {
  switch (c.unicode()) {
    case u'n': return unit;
    case u'N': return n.withoutType;
    case u'p': return n.prefix;
    case u'P': return unescape(n.prefix);
    // A plain unit has no instance and gets empty text here, not a refusal.
    case u'i': return n.instance.value_or(QString());
    case u'I': return unescape(n.instance.value_or(QString()));
    case u'j': {
      const qsizetype dash = n.prefix.lastIndexOf(QLatin1Char('-'));
      return dash < 0 ? n.prefix : n.prefix.mid(dash + 1);
    }
    // The cut comes before unescaping, which would turn the dashes it looks for into slashes. For
    // the prefix "a-b-c" the part is "c".
    case u'J': {
      const qsizetype dash = n.prefix.lastIndexOf(QLatin1Char('-'));
      return unescape(dash < 0 ? n.prefix : n.prefix.mid(dash + 1));
    }
    // An instance that is present but empty is still chosen over the prefix, and pathUnescape then
    // refuses it.
    case u'f': return pathUnescape(n.instance ? *n.instance : n.prefix);
    case u'y':
    case u'Y': {
      if (fragment.isEmpty()) return std::nullopt;
      const QString real = QFileInfo(fragment).canonicalFilePath();
      // canonicalFilePath follows links and is empty when the file does not exist; the path as
      // given then stands in.
      const QString path = real.isEmpty() ? fragment : real;
      // Keeping at least one character leaves "/" as the folder of "/a.service", where the last
      // slash is at index 0.
      return c == QLatin1Char('y') ? path : path.left(std::max<qsizetype>(1, path.lastIndexOf(QLatin1Char('/'))));
    }
    case u'c': return cgroupRoot(m) + (m.user ? QStringLiteral("/app.slice/") : QStringLiteral("/system.slice/")) + unit;
    case u'r': return cgroupRoot(m) + (m.user ? QStringLiteral("/app.slice") : QStringLiteral("/system.slice"));
    case u'R': return cgroupRoot(m);
    case u'C': return m.user ? m.cacheHome : QStringLiteral("/var/cache");
    case u'E': return m.user ? m.configHome : QStringLiteral("/etc");
    case u'L': return m.user ? m.configHome + QStringLiteral("/log") : QStringLiteral("/var/log");
    case u'S': return m.user ? m.configHome : QStringLiteral("/var/lib");
    case u't': return m.user ? m.runtimeDir : QStringLiteral("/run");
    case u'd': return (m.user ? m.runtimeDir : QStringLiteral("/run")) + QStringLiteral("/credentials/") + unit;
    case u'h': return m.user ? m.home : QStringLiteral("/root");
    case u's': return m.user && m.uid != 0 ? HostFacts::loginShell(m.uid).value_or(QStringLiteral("/bin/sh")) : QStringLiteral("/bin/sh");
    case u'u': return m.user ? UserNames::name(m.uid) : QStringLiteral("root");
    case u'U': return QString::number(m.user ? m.uid : 0);
    case u'g': return m.user ? HostFacts::groupName(m.gid) : QStringLiteral("root");
    case u'G': return QString::number(m.user ? m.gid : 0);
    case u'T': return temporaryFolder(QStringLiteral("/tmp"));
    case u'V': return temporaryFolder(QStringLiteral("/var/tmp"));
    case u'a': return HostFacts::architecture();
    case u'A': return HostFacts::osReleaseField("IMAGE_VERSION");
    case u'b': return HostFacts::bootId();
    case u'B': return HostFacts::osReleaseField("BUILD_ID");
    case u'H': return HostFacts::hostName();
    case u'l': return HostFacts::shortHostName();
    case u'q': return HostFacts::prettyHostName();
    case u'm': return HostFacts::machineId();
    case u'M': return HostFacts::osReleaseField("IMAGE_ID");
    case u'o': return HostFacts::osReleaseField("ID");
    case u'v': return HostFacts::kernelRelease();
    case u'w': return HostFacts::osReleaseField("VERSION_ID");
    case u'W': return HostFacts::osReleaseField("VARIANT_ID");
    default: return std::nullopt;
  }
}

}  // namespace

Manager Manager::forUser(const QString& home, quint32 uid) {
  Manager m;
  m.user = true;
  m.home = home;
  m.uid = uid;
  // The process's own group is known only for its own account; for another uid the same number
  // serves as the group.
  m.gid = uid == static_cast<quint32>(::getuid()) ? static_cast<quint32>(::getgid()) : uid;
  // An unset, empty or relative variable gives way to the folder under home.
  auto xdg = [&home](const char* name, const char* fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.startsWith(QLatin1Char('/')) ? value : home + QLatin1String(fallback);
  };
  m.configHome = xdg("XDG_CONFIG_HOME", "/.config");
  m.cacheHome = xdg("XDG_CACHE_HOME", "/.cache");
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  m.runtimeDir = runtime.startsWith(QLatin1Char('/')) ? runtime : QStringLiteral("/run/user/%1").arg(uid);
  return m;
}

// uid and gid stay 0 and the folder fields stay empty, since resolve uses fixed paths when user is
// false.
Manager Manager::forSystem() {
  Manager m;
  m.user = false;
  m.home = QStringLiteral("/root");
  return m;
}

QString unescape(const QString& part) {
  // Works on bytes because an escape may be one part of a longer UTF-8 character: "\xc3\xa9" has
  // to be joined before it decodes to a single letter.
  const QByteArray bytes = part.toUtf8();
  QByteArray out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '-') {
      out += '/';
    } else if (c == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x' && hexDigit(bytes[i + 2]) >= 0 &&
               hexDigit(bytes[i + 3]) >= 0) {
      out += char(hexDigit(bytes[i + 2]) * 16 + hexDigit(bytes[i + 3]));
      // With the loop's own step this passes the four characters of the escape. A backslash that
      // starts no complete escape is copied as it is.
      i += 3;
    } else {
      out += c;
    }
  }
  return QString::fromUtf8(out);
}

// Inserted values are not scanned again, so a "%" inside a value stays literal.
Expansion expand(const QString& text, const QString& unit, const QString& fragmentPath, const Manager& manager) {
  if (!text.contains(QLatin1Char('%'))) return {text, {}};
  const Names names = namesOf(unit);
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    if (i + 1 == text.size()) {  // a lone "%" at the end stands for itself
      out += c;
      break;
    }
    const QChar s = text[++i];
    // Both characters are used up here, so "%%n" yields "%n" and not the unit's name.
    if (s == QLatin1Char('%')) {
      out += s;
      continue;
    }
    const auto value = resolve(s, unit, names, fragmentPath, manager);
    // One refusal discards the text built so far; the caller gets the specifier and no partial
    // result.
    if (!value) return {std::nullopt, QStringLiteral("%") + s};
    out += *value;
  }
  return {out, {}};
}

}  // namespace UnitSpecifiers
