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
    : QWidget(parent), m_table(table), m_font(Fonts::system(11.5, QFont::DemiBold)) {
  setFixedHeight(ProcessColumn::kRowHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize ProcessTableHeader::sizeHint() const { return {ProcessColumn::tableMinWidth(), ProcessColumn::kRowHeight}; }

QRectF ProcessTableHeader::titleRect(int column) const {
  const QTableView* view = m_table.tableView();
  const QRectF section(view->columnViewportPosition(column), 0, view->columnWidth(column), height());
  return ProcessColumn::cellRect(column, section);
}

void ProcessTableHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::bgPanel());
  const QList<ProcessColumn>& columns = ProcessColumn::all();
  const QFontMetricsF metrics(m_font);
  p.setFont(m_font);
  for (int i = 0; i < columns.size(); ++i) {
    const QRectF box = titleRect(i);
    if (box.right() < 0 || box.left() > width()) continue;
    const bool sorted = m_table.isSorted(columns[i]);
    p.setPen(sorted ? Theme::textPrimary() : Theme::textSecondary());
    const QString title = metrics.elidedText(columns[i].title, Qt::ElideRight, box.width());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    if (sorted) {
      const qreal x = box.left() + metrics.horizontalAdvance(title) + 4;
      const int side = Symbols::boxSize(8);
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
