#include "models/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

namespace {

bool isAscii(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x80 || c == QLatin1Char('\r')) return false;
  return true;
}

}  // namespace

qsizetype count(const QString& text) {
  // Plain ASCII without CR LF pairs has one character per code unit; skip the finder.
  if (isAscii(text)) return text.size();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype n = 0;
  while (finder.toNextBoundary() != -1) ++n;
  return n;
}

QString prefix(const QString& text, qsizetype limit) {
  if (limit <= 0) return {};
  if (isAscii(text)) return text.left(limit);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype n = 0;
  qsizetype position = 0;
  while (n < limit) {
    const qsizetype next = finder.toNextBoundary();
    if (next == -1) return text;
    position = next;
    ++n;
  }
  return text.left(position);
}

}  // namespace Graphemes
