/*
 * Centres one child in a box whose height follows its width, and stretches a scroll area's content
 * to fill its viewport. In the box, childWidth() and childHeight() supply both the hints given to
 * the parent layout and the geometry set on the child, so the two agree. In the scroll area, a new
 * content, a resize and a layout request end in fit(). Both classes watch their child through an
 * event filter, because a change inside it need not resize the outer widget.
 */
#include "views/processes/CentredBox.h"

#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

CentredBox::CentredBox(QWidget* child, int maxWidth, int spaceAbove, QWidget* parent)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth), m_spaceAbove(spaceAbove) {
  m_child->setParent(this);
  m_child->installEventFilter(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int CentredBox::childWidth(int width) const {
  return std::max(0, std::min({width, m_maxWidth, m_child->maximumWidth()}));
}

int CentredBox::childHeight(int width) const {
  // A hidden child counts as no height, though heightForWidth() still adds the space above it.
  if (m_child->isHidden()) return 0;
  const int w = childWidth(width);
  // -1 stands for no height-for-width, in which case the size hint decides.
  const int hfw = m_child->hasHeightForWidth() ? m_child->heightForWidth(w) : -1;
  const int height = hfw >= 0 ? hfw : m_child->sizeHint().height();
  return std::clamp(height, m_child->minimumHeight(), m_child->maximumHeight());
}

int CentredBox::heightForWidth(int width) const { return m_spaceAbove + childHeight(width); }

QSize CentredBox::sizeHint() const {
  const int width = std::min({m_child->sizeHint().width(), m_maxWidth, m_child->maximumWidth()});
  return {width, heightForWidth(width)};
}

// Zero width lets a layout squeeze the box below the child's hint.
QSize CentredBox::minimumSizeHint() const { return {0, m_spaceAbove}; }

void CentredBox::resizeEvent(QResizeEvent*) {
  const int w = childWidth(width());
  m_child->setGeometry((width() - w) / 2, m_spaceAbove, w, childHeight(width()));
}

bool CentredBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_child && event->type() == QEvent::LayoutRequest) {
    // updateGeometry() only asks the parent layout for a new size. If the box keeps its size no
    // resizeEvent() follows, so the child is placed here as well.
    updateGeometry();
    const int w = childWidth(width());
    m_child->setGeometry((width() - w) / 2, m_spaceAbove, w, childHeight(width()));
  }
  return QWidget::eventFilter(watched, event);
}

FillingScrollArea::FillingScrollArea(QWidget* parent) : QWidget(parent), m_area(new QScrollArea(this)) {
  m_area->setFrameShape(QFrame::NoFrame);
  m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_area->setWidgetResizable(false);
  m_area->viewport()->setAutoFillBackground(false);
  m_area->setAutoFillBackground(false);
  m_area->viewport()->installEventFilter(this);
}

int FillingScrollArea::scrollValue() const { return m_area->verticalScrollBar()->value(); }

void FillingScrollArea::setContent(QWidget* content) {
  // QScrollArea::setWidget() deletes the widget it replaces at once, so the old content is taken
  // out first.
  if (QWidget* old = m_area->takeWidget()) {
    old->removeEventFilter(this);
    old->hide();
    old->deleteLater();
  }
  m_content = content;
  content->setAutoFillBackground(false);
  m_area->setWidget(content);
  content->show();
  content->installEventFilter(this);
  fit();
}

void FillingScrollArea::resizeEvent(QResizeEvent*) {
  m_area->setGeometry(rect());
  fit();
}

bool FillingScrollArea::eventFilter(QObject* watched, QEvent* event) {
  // The vertical scroll bar coming or going changes the viewport's width without resizing this
  // widget.
  if ((watched == m_area->viewport() && event->type() == QEvent::Resize) ||
      (watched == m_content && event->type() == QEvent::LayoutRequest)) {
    fit();
  }
  return QWidget::eventFilter(watched, event);
}

void FillingScrollArea::fit() {
  if (!m_content) return;
  const int width = m_area->viewport()->width();
  const int visible = m_area->viewport()->height();
  const int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
  // With 400 visible, content wanting 250 gets 400, and content wanting 700 gets 700 and scrolls.
  const QSize size(width, std::max(visible, wanted));
  if (m_content->size() != size) m_content->resize(size);
}
