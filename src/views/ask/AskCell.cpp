/*
 * Draws two small widgets, a line of text and a dot, that change in place. A cell keeps its text
 * as given beside a shown copy, cut and made displayable; measuring and painting use the copy, so
 * the two must be updated together. Setters return early when nothing changed, so a refresh with
 * equal values causes no repaint.
 */
#include "views/ask/AskCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/OutsideText.h"
#include "views/kit/PlainText.h"

namespace {

// No cell is drawn wider than this: what it shows, and measures, is cut to it.
constexpr qreal kWidestCell = 4096;

// The cut comes first, so that only the part that can be drawn is converted.
QString shownText(const QString& text, Qt::TextElideMode elide) {
  return OutsideText::display(lineShare(text, kWidestCell, elide));
}

}  // namespace

AskCell::AskCell(const QString& text, const QFont& font, const QColor& colour, int width, Qt::Alignment alignment,
                 Qt::TextElideMode elide, QWidget* parent)
    : QWidget(parent),
      m_text(text),
      m_shown(shownText(text, elide)),
      m_font(font),
      m_colour(colour),
      m_width(width),
      m_alignment(alignment),
      m_elide(elide) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFont(font);
  if (width > 0) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
}

void AskCell::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  m_shown = shownText(text, m_elide);
  // A cell that takes whatever width its row leaves does not move the layout.
  if (m_width <= 0 && sizePolicy().horizontalPolicy() != QSizePolicy::Expanding) updateGeometry();
  update();
}

void AskCell::setColour(const QColor& colour) {
  if (colour == m_colour) return;
  m_colour = colour;
  update();
}

// An expanding cell hints its minimum, so long text does not widen its row. If the owner sets
// another policy, the hint is the text's natural width.
QSize AskCell::sizeHint() const {
  const QFontMetricsF metrics(m_font);
  if (m_width <= 0 && sizePolicy().horizontalPolicy() == QSizePolicy::Expanding) return minimumSizeHint();
  const int width = m_width > 0 ? m_width : qCeil(metrics.horizontalAdvance(m_shown)) + 1;
  return {width, qCeil(metrics.height())};
}

QSize AskCell::minimumSizeHint() const {
  const QFontMetricsF metrics(m_font);
  const int natural = qCeil(metrics.horizontalAdvance(m_shown)) + 1;
  // Without a fixed width, text 10 wide asks for 11 and text 300 wide for 24; beyond that it
  // elides.
  return {m_width > 0 ? m_width : std::min(natural, 24), qCeil(metrics.height())};
}

void AskCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(m_font);
  painter.setPen(m_colour);
  const QFontMetricsF metrics(m_font);
  // Cut again to the current width before eliding. m_shown itself stays uncut, so a widened cell
  // shows more again.
  const QString shown = metrics.elidedText(lineShare(m_shown, width(), m_elide), m_elide, width());
  painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

AskDot::AskDot(const QColor& colour, int size, QWidget* parent) : QWidget(parent), m_colour(colour) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
}

void AskDot::setColour(const QColor& colour) {
  if (colour == m_colour) return;
  m_colour = colour;
  update();
}

void AskDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_colour);
  // With no pen, the circle fills the widget's square from edge to edge.
  painter.drawEllipse(QRectF(rect()));
}
