/*
 * Paints a clickable pill with a dot and a label, coloured or muted by an on/off flag. The owner
 * pushes the flag and the count in through setState, which also renews the label, the accessible
 * name and the tooltip. A click changes nothing here: it only emits the button's signal, and the
 * new look arrives with the next setState. Painting and hit testing use the same rounded outline.
 */
#include "views/triage/SeverityChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/Theme.h"
#include "views/triage/SeverityLook.h"

namespace {

constexpr qreal kChipDot = 6;
constexpr qreal kChipGap = 6;
constexpr qreal kChipPadV = 5;
constexpr qreal kChipPadH = 11;
constexpr qreal kChipRadius = 14;

}  // namespace

SeverityChip::SeverityChip(Severity severity, QWidget* parent) : QAbstractButton(parent), m_severity(severity) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  // Gives the chip its label, name and tip before the owner's first call.
  setState(false, 0);
}

QString SeverityChip::label(Severity severity, qint64 count) {
  return SeverityLook::capitalized(severity) + QStringLiteral(" \u00B7 ") + QString::number(count);
}

QString SeverityChip::helpText(Severity severity, bool isOn) {
  return (isOn ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + SeverityLook::word(severity) +
         QStringLiteral(" findings");
}

void SeverityChip::setState(bool isOn, qint64 count) {
  // Compared before the members are overwritten. A count going from 9 to 10 lengthens the label,
  // so the layout has to ask for the size again.
  const bool resize = count != m_count || isOn != m_isOn;
  m_isOn = isOn;
  m_count = count;
  setText(label(m_severity, count));
  setAccessibleName(text());
  setToolTip(plainToolTip(helpText(m_severity, isOn)));
  if (resize) updateGeometry();
  update();
}

QFont SeverityChip::chipFont() const { return Fonts::system(11.5, m_isOn ? QFont::DemiBold : QFont::Normal); }

QSize SeverityChip::sizeHint() const {
  const QFontMetricsF metrics(chipFont());
  // Sized for the semibold face, so the chip keeps its width when it is toggled.
  const QFontMetricsF bold(Fonts::system(11.5, QFont::DemiBold));
  // A label 70 wide in the wider face gives 11 + 6 + 6 + 70 + 11 = 104.
  const qreal width = kChipPadH + kChipDot + kChipGap + std::max(metrics.horizontalAdvance(text()), bold.horizontalAdvance(text())) + kChipPadH;
  const qreal height = kChipPadV + std::max(metrics.height(), kChipDot) + kChipPadV;
  return {qCeil(width), qCeil(height)};
}

// Leaves the corners outside the pill unclickable. The radius has to follow the one in paintEvent.
bool SeverityChip::hitButton(const QPoint& pos) const {
  QPainterPath shape;
  const QRectF all(rect());
  // Capped at half the height: a chip 24 high gets 12 and fully round ends, one higher than 28
  // keeps 14.
  const qreal r = std::min(kChipRadius, all.height() / 2);
  shape.addRoundedRect(all, r, r);
  return shape.contains(pos);
}

void SeverityChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor& colour = SeverityLook::color(m_severity);
  const QRectF all(rect());
  const qreal r = std::min(kChipRadius, all.height() / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(m_isOn ? Theme::withAlpha(colour, 0.13) : Theme::bgElevated());
  p.drawRoundedRect(all, r, r);
  p.setPen(QPen(m_isOn ? Theme::withAlpha(colour, 0.33) : Theme::stroke(), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);

  const QFont f = chipFont();
  const QFontMetricsF metrics(f);
  const qreal contentWidth = kChipDot + kChipGap + metrics.horizontalAdvance(text());
  // Centred, because the width is meant for the semibold face: in a chip 104 wide a regular label
  // of 66 makes 78 of content, so the dot starts at 13 and the slack is split between both sides.
  qreal x = all.center().x() - contentWidth / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(x, all.center().y() - kChipDot / 2, kChipDot, kChipDot));
  x += kChipDot + kChipGap;
  p.setFont(f);
  p.setPen(m_isOn ? colour : Theme::textSecondary());
  p.drawText(QRectF(x, all.top(), all.right() - x, all.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             text());
}
