#include "views/inspector/LinkButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"
#include "views/kit/PlainText.h"

LinkButton::LinkButton(const QString& title, QWidget* parent) : QAbstractButton(parent), m_title(title) {
  // Painted, never set as button text: a process name with "&" must not become a shortcut.
  setAccessibleName(title);
  setFont(Fonts::system(12));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  return {qCeil(metrics.horizontalAdvance(isolatedText(m_title))) + 1, qCeil(metrics.height()) + 1};
}

void LinkButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor colour = Theme::info();
  if (isDown()) colour = colour.lighter(130);
  p.setPen(colour);
  p.setFont(font());
  // On the font's own baseline: the isolating marks can pull in a fallback font whose taller line,
  // centred, would push the baseline down and cut an underscore off at the bottom.
  const QFontMetricsF metrics(font());
  const qreal baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
  p.drawText(QPointF(0, baseline), isolatedText(m_title));
}
