/*
 * Paints a fixed-height strip with a bottom line and owns the row layout that callers fill;
 * WA_OpaquePaintEvent obliges paintEvent() to cover the whole widget.
 */
#include "views/kit/FilterBar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "views/kit/Theme.h"

FilterBar::FilterBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_row = new QHBoxLayout(this);
  m_row->setContentsMargins(14, 0, 14, 0);
  m_row->setSpacing(8);
}

void FilterBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::bgPanel());
  p.fillRect(QRectF(0, height() - 1, width(), 1), Theme::stroke());
}
