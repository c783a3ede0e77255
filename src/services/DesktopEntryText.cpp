/*
 * Turns the text of a desktop entry into key/value pairs and answers from them how its command
 * splits into words, whether it starts at login and why systemd would make no unit for it. parse()
 * stores the values raw, and value() decodes their escapes at each lookup, with boolean() and
 * list() built on it. A command thus passes up to three levels in a fixed order: string escapes in
 * value(), then quoting and C escapes in execWords(). Swapping or repeating a level changes the
 * words.
 */
#include "services/DesktopEntryText.h"

#include <QFileInfo>

namespace {

const QString kGroup = QStringLiteral("[Desktop Entry]");

// One pass from left to right, so a doubled backslash before "n" gives a backslash and an "n", not
// a newline. A lone backslash at the end is kept.
QString decodeString(const QString& raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != QLatin1Char('\\') || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    const QChar c = raw[++i];
    switch (c.unicode()) {
      case u's': out += QLatin1Char(' '); break;
      case u'n': out += QLatin1Char('\n'); break;
      case u't': out += QLatin1Char('\t'); break;
      case u'r': out += QLatin1Char('\r'); break;
      case u'\\': out += QLatin1Char('\\'); break;
      default: out += QLatin1Char('\\'); out += c;  // kept for the Exec quoting level
    }
  }
  return out;
}

// A word as systemd's autostart generator passes it on: a word that is only a field code (%f,
// %U, …) goes away, "%%" is "%", a code inside a word stays as written.
std::optional<QString> withoutFieldCodes(const QString& word) {
  // Quotes are already gone here, so a quoted "%f" is dropped too. "%%" is spared by the last test
  // and becomes "%" below.
  if (word.size() == 2 && word[0] == QLatin1Char('%') && word[1] != QLatin1Char('%')) return std::nullopt;
  return QString(word).replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The generator writes each word into its unit's ExecStart=, where systemd reads C escapes: a
// "\t" that reached the word is a tab by the time the program runs.
QString cUnescaped(const QString& word) {
  if (!word.contains(QLatin1Char('\\'))) return word;
  QString out;
  for (qsizetype i = 0; i < word.size(); ++i) {
    if (word[i] != QLatin1Char('\\') || i + 1 == word.size()) {
      out += word[i];
      continue;
    }
    const QChar c = word[++i];
    switch (c.unicode()) {
      case u'a': out += QChar(0x07); break;
      case u'b': out += QChar(0x08); break;
      case u'f': out += QChar(0x0c); break;
      case u'n': out += QLatin1Char('\n'); break;
      case u'r': out += QLatin1Char('\r'); break;
      case u't': out += QLatin1Char('\t'); break;
      case u'v': out += QChar(0x0b); break;
      case u's': out += QLatin1Char(' '); break;
      case u'x': {
        bool ok = false;
        const uint value = word.mid(i + 1, 2).toUInt(&ok, 16);
        // Both digits must be inside the word and the value not zero: "\x41" becomes "A", while
        // "\x4" at the end of a word and "\x00" lose only their backslash.
        if (ok && i + 2 < word.size() && value > 0) {
          out += QChar(value);
          i += 2;
        } else {
          out += c;
        }
        break;
      }
      default: out += c;  // \\ \" \' \; and anything else: the character itself
    }
  }
  return out;
}

}  // namespace

DesktopEntryText DesktopEntryText::parse(const QString& text) {
  DesktopEntryText entry;
  bool inGroup = false;
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
    if (trimmed.startsWith(QLatin1Char('['))) {
      // Only the exact header opens the group, any other closes it, and keys before the first
      // header are ignored.
      inGroup = trimmed == kGroup;
      entry.m_hasGroup = entry.m_hasGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = trimmed.left(eq).trimmed();
    // The first of duplicate keys wins, also when the group itself appears twice.
    if (!entry.m_values.contains(key)) entry.m_values.insert(key, trimmed.mid(eq + 1).trimmed());
  }
  return entry;
}

std::optional<QString> DesktopEntryText::value(const QString& key) const {
  const auto it = m_values.constFind(key);
  if (it == m_values.cend()) return std::nullopt;
  return decodeString(*it);
}

// Only the exact words count: "1" or "True" gives the fallback, as a missing key does.
bool DesktopEntryText::boolean(const QString& key, bool fallback) const {
  const auto raw = value(key);
  if (!raw) return fallback;
  if (*raw == QLatin1String("true")) return true;
  if (*raw == QLatin1String("false")) return false;
  return fallback;
}

QStringList DesktopEntryText::list(const QString& key) const {
  const auto raw = value(key);
  if (!raw) return {};
  QStringList items = raw->split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString& item : items) item = item.trimmed();
  // Blank items go after trimming: "GNOME; ;KDE;" gives GNOME and KDE.
  items.removeAll(QString());
  return items;
}

QStringList DesktopEntryText::execWords(const QString& exec) {
  QStringList raw;
  QString word;
  // inWord is kept apart from the word's text so that "" still yields an empty argument. Quotes
  // may open inside a word: a"b c"d is the one word "ab cd".
  bool inWord = false, quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == QLatin1Char('"')) {
        quoted = false;
      } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                 QStringLiteral("\"`$\\").contains(exec[i + 1])) {
        // Within quotes a backslash escapes only these four characters; before others it stays in
        // the word for cUnescaped().
        word += exec[++i];
      } else {
        word += c;
      }
      continue;
    }
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
      if (inWord) raw << word;
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == QLatin1Char('"'))
      quoted = true;
    else
      word += c;
  }
  // A quote left open runs to the end of the text, and its word is still kept.
  if (inWord) raw << word;
  QStringList words;
  for (const QString& w : raw)
    if (const auto kept = withoutFieldCodes(w)) words << cUnescaped(*kept);
  return words;
}

bool DesktopEntryText::startsAtLogin(const QStringList& desktops) const {
  if (boolean(QStringLiteral("Hidden"), false)) return false;
  if (!boolean(QStringLiteral("X-GNOME-Autostart-enabled"), true)) return false;
  const auto only = value(QStringLiteral("OnlyShowIn"));
  // A key that is present but lists nothing matches no desktop, so the entry does not start.
  if (only) {
    bool shown = false;
    for (const QString& desktop : list(QStringLiteral("OnlyShowIn"))) shown = shown || desktops.contains(desktop);
    if (!shown) return false;
  }
  // Checked last, so a desktop named in both lists does not start the entry.
  for (const QString& desktop : list(QStringLiteral("NotShowIn")))
    if (desktops.contains(desktop)) return false;
  return true;
}

// The first reason that applies is returned, so the order of the tests decides what is reported.
// The desktop lists and X-GNOME-Autostart-enabled are not considered here, only in
// startsAtLogin().
std::optional<QString> DesktopEntryText::whyNotGenerated() const {
  if (!m_hasGroup) return QStringLiteral("It has no [Desktop Entry] group.");
  if (boolean(QStringLiteral("Hidden"), false)) return QStringLiteral("Hidden=true turns it off.");
  if (boolean(QStringLiteral("X-systemd-skip"), false))
    return QStringLiteral("X-systemd-skip=true: the desktop session starts it, not systemd.");
  if (boolean(QStringLiteral("X-GNOME-HiddenUnderSystemd"), false))
    return QStringLiteral("X-GNOME-HiddenUnderSystemd=true: the desktop session starts it, not systemd.");
  if (const auto phase = value(QStringLiteral("X-GNOME-Autostart-Phase")); phase && !phase->isEmpty())
    return QStringLiteral("X-GNOME-Autostart-Phase=%1: the GNOME session starts it itself.").arg(*phase);
  const QString type = value(QStringLiteral("Type")).value_or(QString());
  if (type != QLatin1String("Application"))
    return type.isEmpty() ? QStringLiteral("It has no Type=.") : QStringLiteral("Type=%1 is not an application.").arg(type);
  if (value(QStringLiteral("Exec")).value_or(QString()).trimmed().isEmpty()) return QStringLiteral("It has no Exec=.");
  // An empty TryExec counts as absent.
  if (const auto tryExec = value(QStringLiteral("TryExec")); tryExec && !tryExec->isEmpty()) {
    bool found = false;
    if (tryExec->startsWith(QLatin1Char('/'))) {
      found = QFileInfo(*tryExec).isExecutable();
    } else {
      // The folders come from this process's own PATH; when it is unset or empty, nothing is
      // found.
      for (const QString& dir : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        found = found || QFileInfo(dir + QLatin1Char('/') + *tryExec).isExecutable();
    }
    if (!found) return QStringLiteral("TryExec=%1 is not installed.").arg(*tryExec);
  }
  return std::nullopt;
}
