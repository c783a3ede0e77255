/*
 * Splits text at every line-break character and joins the pieces again.
 */
#include "models/TextLines.h"

namespace TextLines {

bool isLineBreak(QChar c) {
  switch (c.unicode()) {
    case u'\n': case u'\r': case u'\v': case u'\f': case 0x0085: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

QStringList nonEmpty(const QString& text) {
  QStringList pieces;
  qsizetype start = 0;
  // The index runs one past the last character so the end closes the final piece. "a\r\nb" gives
  // "a" and "b".
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isLineBreak(text[i])) {
      if (i > start) pieces.append(text.mid(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

QString oneLine(const QString& text) { return nonEmpty(text).join(QLatin1Char(' ')); }

}  // namespace TextLines
