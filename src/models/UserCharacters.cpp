/*
 * Counts and cuts text by grapheme clusters, with a shortcut for plain ASCII.
 */
#include "models/UserCharacters.h"

#include <QTextBoundaryFinder>

namespace UserCharacters {

namespace {
// A carriage return is excluded because "\r\n" is one cluster of two code units.
bool isAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80 || c == QLatin1Char('\r')) return false;
  return true;
}
}  // namespace

qsizetype count(const QString& text) {
  // Plain ASCII without carriage returns has one cluster per code unit; skip the finder.
  if (isAscii(text)) return text.size();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype n = 0;
  while (finder.toNextBoundary() > 0) ++n;
  return n;
}

QString prefix(const QString& text, qsizetype n) {
  // Needed before the shortcut, since left() returns the whole text for a negative length.
  if (n <= 0) return {};
  if (isAscii(text)) return text.left(n);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype seen = 0;
  qsizetype position = 0;
  while (seen < n) {
    const qsizetype next = finder.toNextBoundary();
    // The text has fewer than n clusters, so all of it is the prefix.
    if (next < 0) return text;
    position = next;
    ++seen;
  }
  return text.left(position);
}

}  // namespace UserCharacters
