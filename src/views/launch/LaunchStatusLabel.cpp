#include "views/launch/LaunchStatusLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kDot = 5;
constexpr qreal kGap = 6;

}  // namespace

LaunchStatusLabel::LaunchStatusLabel(LaunchItemStatus status, QWidget* parent) : QWidget(parent), m_status(status) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LaunchStatusLabel::setStatus(LaunchItemStatus status) {
  if (m_status == status) return;
  m_status = status;
  updateGeometry();
  update();
}

QString LaunchStatusLabel::word(LaunchItemStatus status) { return toRaw(status); }

const QColor& LaunchStatusLabel::dotColor(LaunchItemStatus status) {
  switch (status) {
    case LaunchItemStatus::running: return Theme::accent();
    case LaunchItemStatus::loaded: return Theme::info();
    case LaunchItemStatus::unloaded: return Theme::textTertiary();
    case LaunchItemStatus::disabled: return Theme::warn();
  }
  return Theme::textTertiary();
}

QFont LaunchStatusLabel::font() { return Fonts::system(11.5); }

QSizeF LaunchStatusLabel::idealSize(LaunchItemStatus status) {
  const QFontMetricsF metrics(font());
  return {kDot + kGap + metrics.horizontalAdvance(word(status)), metrics.height()};
}

void LaunchStatusLabel::paint(QPainter& painter, const QRectF& box, LaunchItemStatus status) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(dotColor(status));
  painter.drawEllipse(QRectF(box.left(), box.center().y() - kDot / 2.0, kDot, kDot));
  const QFont f = font();
  painter.setFont(f);
  painter.setPen(Theme::textSecondary());
  const QRectF text(box.left() + kDot + kGap, box.top(), std::max<qreal>(0, box.width() - kDot - kGap), box.height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(f).elidedText(word(status), Qt::ElideRight, text.width()));
  painter.restore();
}

QSize LaunchStatusLabel::sizeHint() const {
  const QSizeF ideal = idealSize(m_status);
  return {int(std::ceil(ideal.width())) + 1, int(std::ceil(ideal.height()))};
}

void LaunchStatusLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()), m_status);
}
