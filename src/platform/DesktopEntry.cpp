/*
 * Writes and reads desktop entry values, in which two layers of escaping are nested: Exec quoting
 * inside, string escapes outside. execValue applies them in that order and execProgram undoes them
 * in reverse. readMainGroup leaves values escaped, so an Exec value can go from it straight to
 * execProgram.
 */
#include "platform/DesktopEntry.h"

namespace DesktopEntry {

namespace {

// Characters that must be escaped with a backslash inside a quoted argument.
bool escapedInQuotes(QChar c) {
  return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

QString unescapeString(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    // A backslash that ends the value has nothing to pair with and is kept as it is.
    if (c != QLatin1Char('\\') || i + 1 == value.size()) {
      out.append(c);
      continue;
    }
    const QChar next = value.at(++i);
    switch (next.unicode()) {
      case 's': out.append(QLatin1Char(' ')); break;
      case 'n': out.append(QLatin1Char('\n')); break;
      case 't': out.append(QLatin1Char('\t')); break;
      case 'r': out.append(QLatin1Char('\r')); break;
      case '\\': out.append(QLatin1Char('\\')); break;
      default:
        // Not a string escape: left for the quoting rule.
        out.append(QLatin1Char('\\'));
        out.append(next);
    }
  }
  return out;
}

}  // namespace

std::optional<QString> execValue(const QString& program) {
  if (!program.startsWith(QLatin1Char('/'))) return std::nullopt;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : program) {
    // The loop sees single UTF-16 units, so a character beyond U+FFFF, stored as a surrogate pair,
    // makes the path refused.
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Surrogate ||
        c == QChar::ReplacementCharacter)
      return std::nullopt;
    if (escapedInQuotes(c)) quoted.append(QLatin1Char('\\'));
    if (c == QLatin1Char('%')) quoted.append(QLatin1Char('%'));
    quoted.append(c);
  }
  // For /a$b the text so far is "/a\$b, and the result is "/a\\$b". A backslash in the path ends
  // up as four.
  quoted.append(QLatin1Char('"'));
  // The string escape is applied on top of the quoting: every backslash is doubled.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return quoted;
}

std::optional<QString> stringValue(const QString& path) {
  // Called only for its verdict, so both functions refuse the same paths.
  if (!execValue(path)) return std::nullopt;
  QString value = path;
  // Must come before the spaces are rewritten, or the backslash of each "\s" would be doubled too.
  value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  qsizetype end = value.size();
  while (end > 0 && value.at(end - 1) == QLatin1Char(' ')) --end;
  // Each replacement grows the text by one, hence the step of two: with two trailing spaces after
  // /a, i is 2, then 4, giving /a\s\s.
  for (qsizetype i = end; i < value.size(); i += 2) value.replace(i, 1, QStringLiteral("\\s"));
  return value;
}

std::optional<QString> execProgram(const QString& exec) {
  const QString value = unescapeString(exec).trimmed();
  if (value.isEmpty()) return std::nullopt;
  QString word;
  qsizetype i = 0;
  if (value.at(0) == QLatin1Char('"')) {
    for (i = 1;; ++i) {
      if (i >= value.size()) return std::nullopt;  // no closing quote
      const QChar c = value.at(i);
      if (c == QLatin1Char('"')) break;
      // Before any other character the backslash is literal, so \a keeps both characters.
      if (c == QLatin1Char('\\') && i + 1 < value.size() && escapedInQuotes(value.at(i + 1))) {
        word.append(value.at(++i));
        continue;
      }
      word.append(c);
    }
    // i is at the closing quote; only a space or the end may follow, so "/a"b does not parse.
    if (i + 1 < value.size() && value.at(i + 1) != QLatin1Char(' ')) return std::nullopt;
  } else {
    while (i < value.size() && value.at(i) != QLatin1Char(' ')) word.append(value.at(i++));
  }
  // Only the doubled percent is undone: /50%% becomes /50%, while a code such as %f stays.
  word.replace(QStringLiteral("%%"), QStringLiteral("%"));
  return word;
}

QHash<QString, QString> readMainGroup(const QByteArray& bytes) {
  QHash<QString, QString> keys;
  bool inMain = false;
  for (const QByteArray& rawLine : bytes.split('\n')) {
    // Trimming also drops the carriage return of a CRLF line end.
    const QString line = QString::fromUtf8(rawLine).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      // Any other header leaves the group, and a repeated main header enters it again.
      inMain = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inMain) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    // The first occurrence of a key wins, and localized keys such as Name[de] are dropped.
    if (key.contains(QLatin1Char('[')) || keys.contains(key)) continue;
    keys.insert(key, line.mid(eq + 1).trimmed());
  }
  return keys;
}

// The comparison is case-sensitive: "True" and "1" are false.
bool isTrue(const QString& value) { return value == QLatin1String("true"); }

}  // namespace DesktopEntry
