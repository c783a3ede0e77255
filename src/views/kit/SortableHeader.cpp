/*
 * Paints a table's titles and reports clicks on them, taking geometry and sort order from the
 * owner's `Source` callbacks at each paint and click. The callbacks are called unchecked, so all
 * three must be set. The owner must call `update()` when cells move or the order changes.
 */
#include "views/kit/SortableHeader.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kChevronSize = 8;
constexpr qreal kChevronGap = 4;

}  // namespace

SortableHeader::SortableHeader(const QStringList& titles, Source source, QWidget* parent)
    : QWidget(parent), m_titles(titles), m_source(std::move(source)) {
  setFont(Fonts::system(11.5, QFont::DemiBold));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize SortableHeader::sizeHint() const { return {200, kHeight}; }

// Matches the room that `paintEvent` reserves: the chevron's box is 9 units at size 8, so a title
// 60 wide needs 60 + 4 + 9 = 73.
qreal SortableHeader::titleNeed(const QString& title) const {
  return QFontMetricsF(font()).horizontalAdvance(title) + kChevronGap + Symbols::boxSize(kChevronSize);
}

void SortableHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::bgPanel());
  const QFontMetricsF metrics(font());
  p.setFont(font());
  const int side = Symbols::boxSize(kChevronSize);
  for (int i = 0; i < m_titles.size(); ++i) {
    const QRectF box = m_source.cellRect(i);
    // A cell without width is a way to hide a column's title.
    if (box.right() < 0 || box.left() > width() || box.width() <= 0) continue;
    const bool sorted = m_source.isSorted(i);
    p.setPen(sorted ? Theme::textPrimary() : Theme::textSecondary());
    // The chevron's share comes off before eliding, so a long title is shortened instead of
    // pushing the chevron out of its cell. A 73 wide cell leaves 60 for the text.
    const qreal room = sorted ? std::max<qreal>(0, box.width() - kChevronGap - side) : box.width();
    const QString title = metrics.elidedText(m_titles[i], Qt::ElideRight, room);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    if (sorted) {
      const qreal x = box.left() + metrics.horizontalAdvance(title) + kChevronGap;
      Symbols::paint(p, QRectF(x, box.center().y() - side / 2.0, side, side),
                     m_source.ascending() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                     Theme::textSecondary(), kChevronSize);
    }
  }
  p.fillRect(QRectF(0, height() - 1, width(), 1), Theme::stroke());
}

void SortableHeader::mousePressEvent(QMouseEvent* event) {
  // Not accepted, so the click also reaches whatever gives the table its focus.
  event->ignore();
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < m_titles.size(); ++i) {
    if (m_source.cellRect(i).contains(event->position())) {
      Q_EMIT titleClicked(i);
      return;
    }
  }
}
