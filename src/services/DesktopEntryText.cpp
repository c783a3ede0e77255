#include "services/DesktopEntryText.h"

namespace {

const QString kGroup = QStringLiteral("[Desktop Entry]");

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

// Drops field codes from one word; a word that was only a field code goes away.
std::optional<QString> withoutFieldCodes(const QString& word) {
  QString out;
  bool hadCode = false;
  for (qsizetype i = 0; i < word.size(); ++i) {
    if (word[i] == QLatin1Char('%') && i + 1 < word.size()) {
      ++i;
      if (word[i] == QLatin1Char('%'))
        out += QLatin1Char('%');
      else
        hadCode = true;
      continue;
    }
    out += word[i];
  }
  if (hadCode && out.isEmpty()) return std::nullopt;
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
      inGroup = trimmed == kGroup;
      entry.m_hasGroup = entry.m_hasGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = trimmed.left(eq).trimmed();
    if (!entry.m_values.contains(key)) entry.m_values.insert(key, trimmed.mid(eq + 1).trimmed());
  }
  return entry;
}

std::optional<QString> DesktopEntryText::value(const QString& key) const {
  const auto it = m_values.constFind(key);
  if (it == m_values.cend()) return std::nullopt;
  return decodeString(*it);
}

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
  items.removeAll(QString());
  return items;
}

QStringList DesktopEntryText::execWords(const QString& exec) {
  QStringList raw;
  QString word;
  bool inWord = false, quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == QLatin1Char('"')) {
        quoted = false;
      } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                 QStringLiteral("\"`$\\").contains(exec[i + 1])) {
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
  if (inWord) raw << word;
  QStringList words;
  for (const QString& w : raw)
    if (const auto kept = withoutFieldCodes(w)) words << *kept;
  return words;
}

bool DesktopEntryText::startsAtLogin(const QStringList& desktops) const {
  if (boolean(QStringLiteral("Hidden"), false)) return false;
  if (!boolean(QStringLiteral("X-GNOME-Autostart-enabled"), true)) return false;
  const auto only = value(QStringLiteral("OnlyShowIn"));
  if (only) {
    bool shown = false;
    for (const QString& desktop : list(QStringLiteral("OnlyShowIn"))) shown = shown || desktops.contains(desktop);
    if (!shown) return false;
  }
  for (const QString& desktop : list(QStringLiteral("NotShowIn")))
    if (desktops.contains(desktop)) return false;
  return true;
}
