#include "models/Graphemes.h"

#include <QTextBoundaryFinder>

namespace {

// Position after the first `limit` characters, or -1 when the text has no more than `limit`.
qsizetype cutPosition(const QString& text, qsizetype limit) {
  if (limit < 0) limit = 0;
  // Every character is at least one UTF-16 unit, so a short text needs no finder.
  if (text.size() <= limit) return -1;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype counted = 0;
  while (counted < limit) {
    if (finder.toNextBoundary() < 0) return -1;
    ++counted;
  }
  const qsizetype position = finder.position();
  return position >= text.size() ? -1 : position;
}

}  // namespace

namespace Graphemes {

qsizetype count(const QString& text) {
  if (text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype counted = 0;
  while (finder.toNextBoundary() >= 0) ++counted;
  return counted;
}

QString left(const QString& text, qsizetype limit) {
  const qsizetype position = cutPosition(text, limit);
  return position < 0 ? text : text.left(position);
}

bool longerThan(const QString& text, qsizetype limit) { return cutPosition(text, limit) >= 0; }

}  // namespace Graphemes
