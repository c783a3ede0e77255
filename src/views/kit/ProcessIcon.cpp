#include "views/kit/ProcessIcon.h"

#include <QPainter>
#include <QPainterPath>

#include "views/kit/IconCache.h"

ProcessIcon::ProcessIcon(const ProcessEntry& entry, int size, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), m_entry(entry), m_size(size), m_cornerRadius(cornerRadius) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
}

void ProcessIcon::setEntry(const ProcessEntry& entry) {
  m_entry = entry;
  update();
}

void ProcessIcon::paint(QPainter& painter, const QRectF& box, const ProcessEntry& entry, qreal cornerRadius) {
  const qreal side = std::min(box.width(), box.height());
  const QRectF square(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side);
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int pixels = std::max(1, qRound(side * ratio));
  // Ask the icon for device pixels, then stretch to the square: an icon without
  // that size (a small PNG) is scaled smoothly rather than left small.
  const QPixmap image = IconCache::shared().icon(entry).pixmap(QSize(pixels, pixels), 1.0);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(square, cornerRadius, cornerRadius);
  painter.setClipPath(clip, Qt::IntersectClip);
  painter.drawPixmap(square, image, QRectF(image.rect()));
  painter.restore();
}

void ProcessIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()), m_entry, m_cornerRadius);
}
