/*
 * Sizes and paints a dot followed by text on a rounded shape, all driven by one Look value. The
 * subclasses only choose that Look and pass it to setLook, which refreshes both size and picture.
 * idealSize and the static paint share the same insets and font, so a caller can measure and draw
 * a pill without creating a widget.
 */
#include "views/kit/PillLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal dot = 6;
constexpr qreal gap = 6;
constexpr qreal insetV = 4;
constexpr qreal insetH = 9;
constexpr qreal radius = 6;

QFont pillFont() { return Fonts::system(11, QFont::DemiBold); }

}  // namespace

PillLabel::PillLabel(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
}

void PillLabel::setLook(Look look) {
  m_look = std::move(look);
  // A new text changes the ideal width, so the layout has to ask for the size again before a
  // repaint is enough.
  updateGeometry();
  update();
}

QSize PillLabel::idealSize(const QString& text) {
  const QFontMetricsF metrics(pillFont());
  // Text 40 wide and 13.2 high gives 9 + 6 + 6 + 40 + 9 = 70 by 4 + 13.2 + 4 = 21.2, rounded up to
  // 70 × 22 so nothing is cut.
  const qreal width = insetH + dot + gap + metrics.horizontalAdvance(text) + insetH;
  const qreal height = insetV + std::max(dot, metrics.height()) + insetV;
  return {qCeil(width), qCeil(height)};
}

QSize PillLabel::sizeHint() const { return idealSize(m_look.text); }

void PillLabel::paint(QPainter& painter, const QRectF& box, const Look& look) {
  // The painter may belong to a caller, so its pen, brush, font and hints are put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(look.fill);
  painter.drawRoundedRect(box, radius, radius);
  // A fully transparent border, as the live look passes, skips the stroke.
  if (look.border.alpha() > 0) {
    // The border lies inside the shape: stroke a path inset by half the line.
    painter.setPen(QPen(look.border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  }

  const qreal centreY = box.center().y();
  painter.setPen(Qt::NoPen);
  painter.setBrush(look.foreground);
  painter.drawEllipse(QRectF(box.left() + insetH, centreY - dot / 2.0, dot, dot));

  painter.setFont(pillFont());
  painter.setPen(look.foreground);
  // The text starts 9 + 6 + 6 = 21 from the left edge of the box, matching the sum in idealSize.
  const qreal textLeft = box.left() + insetH + dot + gap;
  painter.drawText(QRectF(textLeft, box.top(), box.right() - insetH - textLeft, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, look.text);
  painter.restore();
}

void PillLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QSize ideal = sizeHint();
  // Centred in whatever room the widget gets, at its own size.
  const QRectF box((width() - ideal.width()) / 2.0, (height() - ideal.height()) / 2.0, ideal.width(), ideal.height());
  paint(painter, box, m_look);
}

LivePillLabel::LivePillLabel(bool isLive, const QString& intervalLabel, QWidget* parent) : PillLabel(parent) {
  setState(isLive, intervalLabel);
}

QString LivePillLabel::textFor(bool isLive, const QString& intervalLabel) {
  return isLive ? QStringLiteral("Live · ") + intervalLabel : QStringLiteral("Paused");
}

void LivePillLabel::setState(bool isLive, const QString& intervalLabel) {
  m_isLive = isLive;
  // The interval only matters while live; the paused text ignores it.
  if (isLive) {
    setLook({textFor(true, intervalLabel), Theme::accent(), Theme::accentDim(), Qt::transparent});
  } else {
    setLook({textFor(false, intervalLabel), Theme::textTertiary(), Theme::bgElevated(), Theme::stroke()});
  }
}

RootPillLabel::RootPillLabel(QWidget* parent) : PillLabel(parent) {
  setLook({QStringLiteral("ROOT"), Theme::danger(), Theme::dangerFill(), Theme::dangerStroke()});
}
