/*
 * Makes invisible controls in foreign text readable and optionally wraps the result in isolation
 * marks.
 */
#include "views/kit/OutsideText.h"

namespace {

bool isFormattingControl(char16_t c) {
  return c == 0x061C || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0xFEFF;
}

}  // namespace

QString OutsideText::visibleControls(const QString& text) {
  bool any = false;
  for (const QChar c : text)
    if (isFormattingControl(c.unicode()) || c.unicode() == 0) {
      any = true;
      break;
    }
  // Text without controls is returned as it is, which spares the rebuild below.
  if (!any) return text;
  QString out;
  out.reserve(text.size() + 16);
  for (const QChar c : text) {
    // A right-to-left override becomes "<U+202E>", and a null character is padded to "<U+0000>".
    if (isFormattingControl(c.unicode()) || c.unicode() == 0)
      out += QStringLiteral("<U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')) +
             QLatin1Char('>');
    else
      out += c;
  }
  return out;
}

QString OutsideText::display(const QString& text) {
  // Empty text gets no marks, so callers can still test the result for emptiness.
  if (text.isEmpty()) return text;
  return QChar(0x2068) + visibleControls(text) + QChar(0x2069);
}
