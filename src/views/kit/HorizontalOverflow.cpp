#include "views/kit/HorizontalOverflow.h"

#include <QEvent>
#include <QScrollBar>

HorizontalOverflow::HorizontalOverflow(QWidget* content, int minWidth, QWidget* parent)
    : QScrollArea(parent), m_minWidth(minWidth) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWidget(content);
  fitContent();
}

void HorizontalOverflow::setMinWidth(int minWidth) {
  m_minWidth = minWidth;
  fitContent();
}

bool HorizontalOverflow::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) fitContent();
  return QScrollArea::viewportEvent(event);
}

void HorizontalOverflow::fitContent() {
  QWidget* content = widget();
  if (!content) return;
  // The content takes the offered height; when the scroll bar appears the viewport
  // shrinks and this runs again with the smaller height.
  const QSize offered = viewport()->size();
  content->resize(std::max(m_minWidth, offered.width()), offered.height());
}

HorizontalOverflow* horizontalOverflow(QWidget* content, int minWidth, QWidget* parent) {
  return new HorizontalOverflow(content, minWidth, parent);
}
