/*
 * Arranges items in wrapping, centred lines through Qt's height-for-width protocol. Wrapping is
 * decided in lines() alone: sizeThatFits() adds up its result for the size queries, and
 * setGeometry() walks the same lines to place the items, so measured and placed lines agree for
 * equal widths. The layout owns its items until takeAt() hands one over.
 */
#include "views/kit/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// A layout has to delete its own items. Deleting a QWidgetItem leaves the widget alone, which
// belongs to its parent.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::setSpacing(int spacing) {
  m_spacing = spacing;
  invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
  m_items.append(item);
  invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= m_items.size()) return nullptr;
  QLayoutItem* item = m_items.takeAt(index);
  invalidate();
  return item;
}

QList<FlowLayout::Line> FlowLayout::lines(std::optional<int> maxWidth) const {
  QList<Line> result;
  Line current;
  for (int i = 0; i < m_items.size(); ++i) {
    const QLayoutItem* item = m_items.at(i);
    if (item->isEmpty()) continue;  // a hidden widget takes no place
    const QSize ideal = item->sizeHint();
    const int candidate = current.indices.isEmpty() ? ideal.width() : current.width + m_spacing + ideal.width();
    // The first item of a line is accepted whatever its width, so no empty line arises. With
    // spacing 8 and a maximum of 100, items 40, 50 and 30 wide give 40, 98 and then 136, so the
    // third starts a new line.
    if (current.indices.isEmpty() || !maxWidth || candidate <= *maxWidth) {
      current.width = candidate;
    } else {
      result.append(current);
      current = Line{};
      current.width = ideal.width();
    }
    current.height = std::max(current.height, ideal.height());
    current.indices.append(i);
  }
  if (!current.indices.isEmpty()) result.append(current);
  return result;
}

QSize FlowLayout::sizeThatFits(std::optional<int> proposedWidth) const {
  const QList<Line> all = lines(proposedWidth);
  int width = 0;
  int height = 0;
  for (const Line& line : all) {
    width = std::max(width, line.width);
    height += line.height;
  }
  if (!all.isEmpty()) height += m_lineSpacing * static_cast<int>(all.size() - 1);
  return {width, height};
}

int FlowLayout::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const int inner = std::max(0, width - margins.left() - margins.right());
  return sizeThatFits(inner).height() + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const {
  const QMargins margins = contentsMargins();
  return sizeThatFits(std::nullopt).grownBy(margins);
}

QSize FlowLayout::minimumSize() const {
  // At width 0 every item is alone on its line: the widest item is the least width.
  const QMargins margins = contentsMargins();
  // The height stays at the margins, since the real one depends on the width and comes from
  // heightForWidth().
  return QSize(sizeThatFits(0).width(), 0).grownBy(margins);
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect bounds = rect.marginsRemoved(contentsMargins());
  qreal top = bounds.top();
  for (const Line& line : lines(bounds.width())) {
    // Negative slack is wanted here: a 120 px line in 100 px starts 10 px left of the bounds and
    // ends 10 px right of them.
    qreal x = bounds.left() + (bounds.width() - line.width) * 0.5;
    for (int index : line.indices) {
      QLayoutItem* item = m_items.at(index);
      const QSize ideal = item->sizeHint();
      const qreal y = top + (line.height - ideal.height()) * 0.5;
      const QRect placed(QPoint(qRound(x), qRound(y)), ideal);
      // QWidgetItem would pull a widget that starts left of the parent back to 0 and
      // shorten it; an oversized item must overflow equally on both sides instead.
      if (QWidget* widget = item->widget()) {
        widget->setGeometry(placed);
      } else {
        item->setGeometry(placed);
      }
      x += ideal.width() + m_spacing;
    }
    top += line.height + m_lineSpacing;
  }
}
