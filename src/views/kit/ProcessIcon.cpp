#include "views/kit/ProcessIcon.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <unordered_map>

#include "views/kit/IconCache.h"

namespace {

// `icon` at pixels × pixels device pixels with corners of `radius` device pixels cut away.
QPixmap rounded(const QIcon& icon, int pixels, qreal radius) {
  // Rows repaint every refresh; cutting the corners once per icon and size spares a clip path
  // per row. GUI thread only, like every painter.
  struct Key {
    qint64 icon;
    int pixels;
    int radius;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const noexcept { return qHashMulti(0, key.icon, key.pixels, key.radius); }
  };
  static std::unordered_map<Key, QPixmap, KeyHash> cache;
  const Key key{icon.cacheKey(), pixels, qRound(radius * 4)};
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  if (cache.size() >= 512) cache.clear();

  // Ask the icon for device pixels, then stretch to the square: an icon without that size (a
  // small PNG) is scaled smoothly rather than left small.
  const QPixmap image = icon.pixmap(QSize(pixels, pixels), 1.0);
  QPixmap cut(pixels, pixels);
  cut.fill(Qt::transparent);
  {
    QPainter p(&cut);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, pixels, pixels), radius, radius);
    p.setClipPath(clip);
    p.drawPixmap(QRectF(0, 0, pixels, pixels), image, QRectF(image.rect()));
  }
  return cache.emplace(key, cut).first->second;
}

}  // namespace

ProcessIcon::ProcessIcon(const ProcessEntry& entry, int size, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), m_entry(entry), m_size(size), m_cornerRadius(cornerRadius) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
}

void ProcessIcon::setEntry(const ProcessEntry& entry) {
  m_entry = entry;
  update();
}

namespace {

void paintIcon(QPainter& painter, const QRectF& box, const QIcon& icon, qreal cornerRadius) {
  const qreal side = std::min(box.width(), box.height());
  const QRectF square(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side);
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int pixels = std::max(1, qRound(side * ratio));
  const QPixmap image = rounded(icon, pixels, cornerRadius * ratio);

  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(square, image, QRectF(image.rect()));
  painter.restore();
}

}  // namespace

void ProcessIcon::paint(QPainter& painter, const QRectF& box, const ProcessEntry& entry, qreal cornerRadius) {
  paintIcon(painter, box, IconCache::shared().icon(entry), cornerRadius);
}

void ProcessIcon::paint(QPainter& painter, const QRectF& box, const QString& iconName, const ProcessEntry& entry,
                        qreal cornerRadius) {
  // A desktop entry's Icon is a theme name; a path or anything odd is not looked up.
  if (!iconName.isEmpty() && !iconName.contains(QLatin1Char('/')) && QIcon::hasThemeIcon(iconName)) {
    static QHash<QString, QIcon> themed;  // GUI thread only
    auto it = themed.find(iconName);
    if (it == themed.end()) it = themed.insert(iconName, QIcon::fromTheme(iconName));
    paintIcon(painter, box, *it, cornerRadius);
    return;
  }
  paint(painter, box, entry, cornerRadius);
}

void ProcessIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()), m_entry, m_cornerRadius);
}
