/*
 * Draws the process table's column titles and turns a left press on one into a sort. Painting and
 * hit testing share titleRect(), which reads the table view's current column positions and widths,
 * so both stay in line with the rows as columns scroll or change width. No sort state is kept
 * here: each paint asks the table, so the table has to request an update when order, scroll or
 * widths change.
 */
#include "views/processes/ProcessTableHeader.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/processes/ProcessColumn.h"
#include "views/processes/ProcessTableView.h"

ProcessTableHeader::ProcessTableHeader(ProcessTableView& table, QWidget* parent)
    : QWidget(parent), m_table(table) {
  // The table measures its titles in the widget's font to keep them whole.
  setFont(Fonts::system(11.5, QFont::DemiBold));
  setFixedHeight(ProcessColumn::kRowHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Qt no longer clears the background before a paint, so paintEvent() must fill the whole widget
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize ProcessTableHeader::sizeHint() const { return {ProcessColumn::tableMinWidth(), ProcessColumn::kRowHeight}; }

// columnViewportPosition() already includes the sideways scroll, so the result can be negative or
// lie beyond the widget. This needs the header and the rows' viewport to share a left edge.
QRectF ProcessTableHeader::titleRect(int column) const {
  const QTableView* view = m_table.tableView();
  const QRectF section(view->columnViewportPosition(column), 0, view->columnWidth(column), height());
  return ProcessColumn::cellRect(column, section);
}

void ProcessTableHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::bgPanel());
  const QList<ProcessColumn>& columns = ProcessColumn::all();
  const QFontMetricsF metrics(font());
  p.setFont(font());
  for (int i = 0; i < columns.size(); ++i) {
    const QRectF box = titleRect(i);
    if (box.right() < 0 || box.left() > width() || box.width() <= 0) continue;
    const bool sorted = m_table.isSorted(columns[i]);
    p.setPen(sorted ? Theme::textPrimary() : Theme::textSecondary());
    // A column of figures aligned to its right edge has its title there too, the sort mark before it.
    const bool trailing = columns[i].trailing;
    const int side = Symbols::boxSize(8);
    // The mark's room comes off before eliding: with a box 80 wide and a side of 10, a sorted
    // title gets 66.
    const qreal markRoom = sorted ? side + 4 : 0;
    const QString title = metrics.elidedText(columns[i].title, Qt::ElideRight, box.width() - markRoom);
    const qreal titleWidth = metrics.horizontalAdvance(title);
    p.drawText(box, (trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, title);
    if (sorted) {
      // In a trailing column with its right edge at 200, a title 40 wide and a side of 10, the
      // mark starts at 146 and ends 4 short of the title.
      const qreal x = trailing ? box.right() - titleWidth - 4 - side : box.left() + titleWidth + 4;
      Symbols::paint(p, QRectF(x, box.center().y() - side / 2.0, side, side),
                     m_table.ascending() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                     Theme::textSecondary(), 8);
    }
  }
  p.fillRect(QRectF(0, height() - 1, width(), 1), Theme::stroke());
}

void ProcessTableHeader::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QList<ProcessColumn>& columns = ProcessColumn::all();
  for (int i = 0; i < columns.size(); ++i) {
    if (titleRect(i).contains(event->position())) {
      m_table.toggleSort(columns[i]);
      return;
    }
  }
}
