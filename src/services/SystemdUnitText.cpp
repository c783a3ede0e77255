/*
 * Turns unit file text into ordered key and value pairs per section, and command lines into words.
 * parse and apply both go through read, which joins continued lines and appends to m_sections, so
 * the unit must be read before its drop-ins for later assignments to win. Resets are stored as
 * empty values and take effect only when value or values looks a key up. splitCommand and command
 * are independent of that state and work on a single line passed to them.
 */
#include "services/SystemdUnitText.h"

namespace {

bool isSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

bool isComment(const QString& line) {
  return line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'));
}

// Returns -1 for a character that is no hex digit, which unescape uses to test digits before it
// consumes them.
int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// One C escape after a backslash at text[i]; i ends on the escape's last character.
QString unescape(const QString& text, qsizetype& i) {
  // A backslash at the very end adds nothing and leaves i in place, so the caller's loop simply
  // ends.
  if (i + 1 >= text.size()) return {};
  const QChar c = text[++i];
  switch (c.unicode()) {
    case u'a': return QStringLiteral("\a");
    case u'b': return QStringLiteral("\b");
    case u'f': return QStringLiteral("\f");
    case u'n': return QStringLiteral("\n");
    case u'r': return QStringLiteral("\r");
    case u't': return QStringLiteral("\t");
    case u'v': return QStringLiteral("\v");
    case u's': return QStringLiteral(" ");
    case u'x': {
      // \x41 gives 4 * 16 + 1 = 65, "A". Without two hex digits only the "x" is returned and i
      // stays on it, so the characters after it are read as ordinary text.
      if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
        const int value = hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]);
        i += 2;
        return value == 0 ? QString() : QString(QChar(value));
      }
      return QStringLiteral("x");
    }
    default:
      if (c >= QLatin1Char('0') && c <= QLatin1Char('7') && i + 2 < text.size() && text[i + 1] >= QLatin1Char('0') &&
          text[i + 1] <= QLatin1Char('7') && text[i + 2] >= QLatin1Char('0') && text[i + 2] <= QLatin1Char('7')) {
        // Three octal digits: \101 gives 64 + 0 + 1 = 65, "A". A value of zero yields no
        // character, as with \x00.
        const int value = (c.unicode() - u'0') * 64 + (text[i + 1].unicode() - u'0') * 8 + (text[i + 2].unicode() - u'0');
        i += 2;
        return value == 0 ? QString() : QString(QChar(value));
      }
      return QString(c);  // \\ \" \' and anything else stand for themselves
  }
}

}  // namespace

SystemdUnitText SystemdUnitText::parse(const QString& text) {
  SystemdUnitText unit;
  unit.read(text);
  return unit;
}

void SystemdUnitText::apply(const QString& dropIn) { read(dropIn); }

// Lines as systemd reads them: "\n", "\r\n", a lone "\r" and NUL each end one.
static QStringList splitLines(const QString& text) {
  // Empty lines in the middle are kept, because one of them ends a continuation. A terminator at
  // the end adds no extra line: "a\nb\n" gives "a" and "b".
  QStringList lines;
  qsizetype begin = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c != u'\n' && c != u'\r' && c != 0) continue;
    lines << text.mid(begin, i - begin);
    // Steps over the "\n" of a pair; otherwise an empty line would appear between the two and cut
    // off a continuation.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    begin = i + 1;
  }
  if (begin < text.size()) lines << text.mid(begin);
  return lines;
}

// systemd continues a line whose backslashes leave the last one unescaped (an odd run at the end).
static bool continues(const QString& line) {
  // Each backslash flips the state and any other character clears it, so two at the end leave the
  // line complete and three continue it.
  bool escaped = false;
  for (const QChar c : line) escaped = !escaped && c == QLatin1Char('\\');
  return escaped;
}

// The section and the pending text are local, which keeps one file's open section or continuation
// out of the next. Only m_sections carries over between calls.
void SystemdUnitText::read(const QString& text) {
  QString section;
  QString pending;  // a line continued with "\"
  bool continuing = false;
  const QStringList lines = splitLines(text);
  for (qsizetype n = 0; n < lines.size(); ++n) {
    QString line = lines[n];
    const QString trimmed = line.trimmed();
    // Comment lines inside a continuation are skipped without ending it.
    if (isComment(trimmed)) continue;
    // Tests the untrimmed line, so a blank after the backslash means there is no continuation. The
    // backslash itself is replaced by a space.
    if (continues(line)) {
      pending += line.chopped(1) + QLatin1Char(' ');
      continuing = true;
      if (n + 1 < lines.size()) continue;
      // The last line has nothing to join, so the pending text alone becomes the entry.
      line.clear();
    }
    if (continuing) {
      line = pending + line;
      pending.clear();
      continuing = false;
    }
    const QString entry = line.trimmed();
    if (entry.isEmpty()) continue;
    if (entry.startsWith(QLatin1Char('[')) && entry.endsWith(QLatin1Char(']'))) {
      section = entry.mid(1, entry.size() - 2);
      // The lookup creates the section, so hasSection is true even for one without assignments. A
      // repeated header goes on filling the same list.
      m_sections[section];
      continue;
    }
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    // indexOf gives -1 without "=" and 0 for an empty key; both are dropped.
    if (eq <= 0 || section.isEmpty()) continue;  // not an assignment, or one before any section
    // Only the first "=" splits, so "Environment=A=b" has the key "Environment" and the value
    // "A=b".
    m_sections[section].append({entry.left(eq).trimmed(), entry.mid(eq + 1).trimmed()});
  }
}

std::optional<QString> SystemdUnitText::value(const QString& section, const QString& key) const {
  const auto it = m_sections.constFind(section);
  if (it == m_sections.cend()) return std::nullopt;
  // Searches from the end, so the first match is the last assignment and decides alone: an empty
  // one means unset, even if earlier ones had values.
  for (qsizetype i = it->size() - 1; i >= 0; --i) {
    if (it->at(i).first != key) continue;
    if (it->at(i).second.isEmpty()) return std::nullopt;
    return it->at(i).second;
  }
  return std::nullopt;
}

QStringList SystemdUnitText::values(const QString& section, const QString& key) const {
  QStringList result;
  const auto it = m_sections.constFind(section);
  if (it == m_sections.cend()) return result;
  // Goes forward and starts over at each empty value: A, B, empty, C leaves just C.
  for (const auto& [k, v] : *it) {
    if (k != key) continue;
    if (v.isEmpty())
      result.clear();
    else
      result << v;
  }
  return result;
}

QStringList SystemdUnitText::splitCommand(const QString& line) {
  QStringList words;
  QString word;
  // Separates an empty quoted word from no word at all: a "" b gives three words, the second one
  // empty.
  bool inWord = false;
  QChar quote;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    // A null quote means outside quotes. Quotes do not end a word, so a"b c"d is the one word "ab
    // cd".
    if (!quote.isNull()) {
      if (c == quote) {
        quote = QChar();
      } else if (c == QLatin1Char('\\')) {
        word += unescape(line, i);
      } else {
        word += c;
      }
      continue;
    }
    if (isSpace(c)) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (c == QLatin1Char('\\')) {
      word += unescape(line, i);
    } else {
      word += c;
    }
  }
  if (inWord) words << word;  // an unclosed quote ends with the line
  return words;
}

// For "@-/bin/sh mysh -c x" two prefix characters come off, the program is /bin/sh and argv is
// mysh, -c, x. Without "@" the program is put in front of the remaining words.
std::optional<SystemdUnitText::Command> SystemdUnitText::command(const QString& line) {
  QStringList words = splitCommand(line);
  if (words.isEmpty()) return std::nullopt;
  QString& first = words.first();
  qsizetype prefix = 0;
  bool argv0 = false;
  static const QString kPrefixes = QStringLiteral("-@:+!|");
  while (prefix < first.size() && kPrefixes.contains(first[prefix])) {
    argv0 = argv0 || first[prefix] == QLatin1Char('@');
    ++prefix;
  }
  first = first.mid(prefix);
  if (first.isEmpty()) words.removeFirst();  // "- /bin/a": the prefixes stood alone
  // A line made only of prefixes has no program and gives no command, like an empty line.
  if (words.isEmpty()) return std::nullopt;
  Command c;
  c.program = words.takeFirst();
  // "@" without a name after the program: the manager refuses it; the program is its own name here.
  c.argv = argv0 && !words.isEmpty() ? words : QStringList{c.program} + words;
  return c;
}
