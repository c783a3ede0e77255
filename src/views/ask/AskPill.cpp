/*
 * Draws a label of fixed size; the size hint and the painting use the same display text, font and
 * padding, so changing one of them means changing the other.
 */
#include "views/ask/AskPill.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/OutsideText.h"

AskPill::AskPill(const QString& text, const QFont& font, const QColor& foreground, const QColor& fill,
                 const QMargins& padding, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_foreground(foreground), m_fill(fill), m_padding(padding) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize AskPill::sizeHint() const {
  const QFontMetricsF metrics(m_font);
  // Fractions are rounded up so that the text is not cut: an advance of 40.2 with 6 on either side
  // gives 41 + 12 = 53.
  return {qCeil(metrics.horizontalAdvance(OutsideText::display(m_text))) + m_padding.left() + m_padding.right(),
          qCeil(metrics.height()) + m_padding.top() + m_padding.bottom()};
}

void AskPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_fill);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
  painter.setFont(m_font);
  painter.setPen(m_foreground);
  painter.drawText(rect().marginsRemoved(m_padding), Qt::AlignCenter | Qt::TextSingleLine,
                   OutsideText::display(m_text));
}
