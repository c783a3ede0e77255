/*
 * Measures and paints a key and a value side by side on one baseline in monospaced fonts. The
 * static idealSize() and paint() take all their input as arguments, so they also work without a
 * widget; the widget stores the values and passes them on. Both get their fonts from keyFont() and
 * valueFont() and flatten the text with oneLine(), which keeps the measured width in step with the
 * painted one.
 */
#include "views/kit/TokenText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

// One line: line breaks and tabs in user text become spaces.
QString oneLine(QString text) {
  for (QChar& c : text) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator) {
      c = QLatin1Char(' ');
    }
  }
  return text;
}

// Bold applies to the key alone, so the two parts can differ in their metrics and are measured
// separately.
QFont keyFont(qreal size, bool bold) { return Fonts::monospaced(size, bold ? QFont::Bold : QFont::Normal); }
QFont valueFont(qreal size) { return Fonts::monospaced(size); }

}  // namespace

// The static functions flatten their input again for callers passing raw text; on these stored
// values that changes nothing.
TokenText::TokenText(const QString& key, const QString& value, qreal size, bool bold, QWidget* parent)
    : QWidget(parent), m_key(oneLine(key)), m_value(oneLine(value)), m_size(size), m_bold(bold) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
}

QSizeF TokenText::idealSize(const QString& key, const QString& value, qreal size, bool bold) {
  const QFontMetricsF keyMetrics(keyFont(size, bold));
  const QFontMetricsF valueMetrics(valueFont(size));
  const qreal width = keyMetrics.horizontalAdvance(oneLine(key)) + valueMetrics.horizontalAdvance(oneLine(value));
  return {width, std::max(keyMetrics.height(), valueMetrics.height())};
}

QSize TokenText::sizeHint() const {
  const QSizeF ideal = idealSize(m_key, m_value, m_size, m_bold);
  // Rounded up so the last glyph is not clipped: an ideal width of 77.5 becomes 78.
  return {qCeil(ideal.width()), qCeil(ideal.height())};
}

void TokenText::paint(QPainter& painter, const QPointF& topLeft, const QString& key, const QString& value, qreal size,
                      bool bold) {
  // The caller's font and pen are put back by restore(), as the painter may be in use for other
  // drawing.
  painter.save();
  const QFont kFont = keyFont(size, bold);
  const QFont vFont = valueFont(size);
  const QFontMetricsF keyMetrics(kFont);
  const QFontMetricsF valueMetrics(vFont);
  // The larger ascent gives both fonts a common baseline: ascents of 11 and 12 with a top at 4 put
  // it at 16.
  const qreal ascent = std::max(keyMetrics.ascent(), valueMetrics.ascent());
  const qreal baseline = topLeft.y() + ascent;
  const QString k = oneLine(key);
  painter.setFont(kFont);
  painter.setPen(Theme::accent());
  painter.drawText(QPointF(topLeft.x(), baseline), k);
  painter.setFont(vFont);
  painter.setPen(Theme::textPrimary());
  // The value starts exactly where the key's advance ends, so a separator has to be part of one of
  // the two texts.
  painter.drawText(QPointF(topLeft.x() + keyMetrics.horizontalAdvance(k), baseline), oneLine(value));
  painter.restore();
}

void TokenText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QSizeF ideal = idealSize(m_key, m_value, m_size, m_bold);
  // Centres the line when the widget is taller than the text.
  paint(painter, QPointF(0, (height() - ideal.height()) / 2.0), m_key, m_value, m_size, m_bold);
}
