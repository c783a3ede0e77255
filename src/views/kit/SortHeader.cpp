/*
 * Draws a table's title row and turns clicks into column numbers. Painting and hit-testing both
 * take a column's place from `titleRect`, so what is drawn and what can be clicked agree. The sort
 * order isn't stored: the `sortState` callback is asked at each paint, so the owner must call
 * `update()` after changing the order.
 */
#include "views/kit/SortHeader.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

SortHeader::SortHeader(QList<Column> columns, Metrics metrics, SortState sortState, QWidget* parent)
    : QWidget(parent),
      m_columns(std::move(columns)),
      m_metrics(metrics),
      m_sortState(std::move(sortState)),
      m_font(Fonts::system(11.5, QFont::DemiBold)) {
  setFixedHeight(m_metrics.height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Qt then skips erasing the background, so `paintEvent` has to fill the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int SortHeader::minimumContentWidth() const {
  int sum = m_metrics.leading + m_metrics.trailing;
  for (const Column& c : m_columns) sum += c.width;
  return sum + m_metrics.gap * int(m_columns.size() - 1);
}

QSize SortHeader::sizeHint() const { return {minimumContentWidth(), m_metrics.height}; }

void SortHeader::setOffset(int offset) {
  if (m_offset == offset) return;
  m_offset = offset;
  update();
}

// `column` must be a valid index. With the default metrics and widths 100 and 200 in a widget 500
// wide, the second title starts at 14 + 100 + 12 = 126 and stretches to 500 − 36 − 126 = 338.
QRectF SortHeader::titleRect(int column) const {
  qreal x = m_metrics.leading + m_offset;
  for (int i = 0; i < column; ++i) x += m_columns[i].width + m_metrics.gap;
  qreal width = m_columns[column].width;
  if (column == m_columns.size() - 1) {
    // A last column declared with width 0 stays at 0 instead of stretching.
    const qreal contentWidth = std::max(minimumContentWidth(), width > 0 ? this->width() : 0);
    width = std::max<qreal>(width, m_offset + contentWidth - m_metrics.trailing - x);
  }
  return {x, 0, width, qreal(height())};
}

bool SortHeader::isHighlighted(int column) const {
  const auto state = m_sortState ? m_sortState() : std::nullopt;
  return state && state->first == column;
}

// An unset callback counts as no sort order.
QString SortHeader::chevron(int column) const {
  const auto state = m_sortState ? m_sortState() : std::nullopt;
  if (!state || state->first != column) return {};
  return state->second ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

void SortHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::bgPanel());
  const QFontMetricsF metrics(m_font);
  p.setFont(m_font);
  for (int i = 0; i < m_columns.size(); ++i) {
    const QRectF box = titleRect(i);
    if (box.right() < 0 || box.left() > width()) continue;
    const QString symbol = chevron(i);
    p.setPen(isHighlighted(i) ? Theme::textPrimary() : Theme::textSecondary());
    const QString title = metrics.elidedText(m_columns[i].title, Qt::ElideRight, box.width());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    if (!symbol.isEmpty()) {
      // Measured from the elided text, so the chevron follows what is really drawn.
      const qreal x = box.left() + metrics.horizontalAdvance(title) + 4;
      const int side = Symbols::boxSize(8);
      Symbols::paint(p, QRectF(x, box.center().y() - side / 2.0, side, side), symbol, Theme::textSecondary(), 8);
    }
  }
  p.fillRect(QRectF(0, height() - 1, width(), 1), Theme::stroke());
}

void SortHeader::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);  // lets the owner see the click too
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < m_columns.size(); ++i) {
    // Clicks in the gaps between columns hit nothing.
    if (m_columns[i].sortable && titleRect(i).contains(event->position())) {
      Q_EMIT columnClicked(i);
      return;
    }
  }
}
