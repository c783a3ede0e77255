/*
 * Replaces characters that could break or reorder a line with spaces, one per code point, and
 * copies the others unchanged.
 */
#include "models/OneLineText.h"

namespace OneLineText {

bool isBreakOrControl(char32_t c) {
  // U+2028 and U+2029 have separator categories of their own, so the category test below would
  // miss them.
  if (c == 0x2028 || c == 0x2029 || c == 0x85) return true;
  const QChar::Category category = QChar::category(c);
  return category == QChar::Other_Control || category == QChar::Other_Format;
}

QString cleaned(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    char32_t code = c.unicode();
    qsizetype width = 1;
    // Joins a surrogate pair so that a format character above U+FFFF is recognised; a lone
    // surrogate is judged by itself.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      code = QChar::surrogateToUcs4(c, text.at(i + 1));
      width = 2;
    }
    if (isBreakOrControl(code))
      result += QLatin1Char(' ');
    else
      result += QStringView(text).mid(i, width);
    i += width - 1;
  }
  return result;
}

}  // namespace OneLineText
