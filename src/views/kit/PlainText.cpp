/*
 * Prepares foreign text for labels and tool tips. isolatedText first turns hidden characters into
 * marks and then adds the isolation pair, so a control inside the text cannot close the isolation
 * early. elidedIsolatedText cuts long text down with lineShare before measuring it, which bounds
 * the cost of shaping very long strings.
 */
#include "views/kit/PlainText.h"

#include <QStringList>
#include <QTextDocument>
#include <cmath>

#include "models/Graphemes.h"

QString plainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  // Text that Qt would take for markup is escaped and wrapped in real markup, so its tags appear
  // literally; pre keeps its spaces and line breaks.
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

namespace {

// A character that draws nothing yet changes what is drawn around it.
bool hidden(char32_t c) {
  // Tabs and line feeds fall in this range too, so they become marks unless the caller keeps line
  // breaks.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  switch (QChar::category(c)) {
    case QChar::Other_Format:        // bidi controls, zero-width characters, soft hyphen, tags
    case QChar::Separator_Line:      // U+2028
    case QChar::Separator_Paragraph: // U+2029
      return true;
    default:
      return false;
  }
}

// The code point in angle quotes; the control-picture glyphs are missing from common fonts.
QString mark(char32_t c) {
  // Pads to at least four digits: code 7 becomes ‹U+0007›.
  return QStringLiteral("\u2039U+%1\u203A").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString visibleControls(const QString& text, bool keepLineBreaks) {
  bool plain = true;
  // Any surrogate forces the slow path, because a character's category can only be judged from the
  // whole code point.
  for (const QChar c : text) plain = plain && !c.isSurrogate() && (!hidden(c.unicode()) || (keepLineBreaks && c == u'\n'));
  if (plain) return text;
  QString out;
  out.reserve(text.size() + 8);
  for (const char32_t c : text.toUcs4()) {
    if (hidden(c) && !(keepLineBreaks && c == U'\n'))
      out += mark(c);
    else
      out += QString::fromUcs4(&c, 1);
  }
  return out;
}

QString isolatedText(const QString& text) {
  return QChar(0x2068) + visibleControls(text) + QChar(0x2069);
}

QString lineShare(const QString& text, qreal width, Qt::TextElideMode mode) {
  // A width of 100 gives 100 / 2 + 1 = 51 characters, and a negative width counts as 0.
  const qsizetype room = qsizetype(std::ceil(std::max<qreal>(width, 0) / kMinAdvance)) + 1;
  if (text.size() <= room) return text;
  const QString ellipsis = QStringLiteral("\u2026");
  switch (mode) {
    case Qt::ElideLeft:
      if (const QString tail = Graphemes::right(text, room); tail.size() < text.size()) return ellipsis + tail;
      return text;
    case Qt::ElideMiddle: {
      const QString head = Graphemes::left(text, room / 2 + 1);
      const QString tail = Graphemes::right(text, room / 2 + 1);
      // When head and tail together would cover the text, cutting it would save nothing or repeat
      // characters.
      if (head.size() + tail.size() >= text.size()) return text;
      return head + ellipsis + tail;
    }
    case Qt::ElideRight:
    case Qt::ElideNone: return Graphemes::elided(text, room);
  }
  return text;
}

QString elidedIsolatedText(const QString& text, const QFontMetricsF& metrics, Qt::TextElideMode mode, qreal width) {
  if (mode == Qt::ElideNone) return isolatedText(text);
  const QString share = lineShare(text, width, mode);
  const QString whole = isolatedText(share);
  if (metrics.horizontalAdvance(whole) <= width) return whole;
  // The marks' width is reserved and they are added after eliding, so the ellipsis can never
  // swallow the closing one.
  const qreal marks = metrics.horizontalAdvance(QString(QChar(0x2068)) + QChar(0x2069));
  return QChar(0x2068) + metrics.elidedText(visibleControls(share), mode, std::max<qreal>(0, width - marks)) +
         QChar(0x2069);
}

QString isolatedParts(const QString& text, const QString& separator) {
  QStringList parts = text.split(separator);
  for (QString& part : parts) part = isolatedText(part);
  return parts.join(separator);
}
