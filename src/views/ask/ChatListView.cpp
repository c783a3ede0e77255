#include "views/ask/ChatListView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

namespace {

bool isListKey(const QKeyEvent& event) {
  if (event.modifiers() & ~Qt::KeypadModifier) return false;
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;
    default: return false;
  }
}

}  // namespace

ChatListView::ChatListView(QWidget* parent) : QListView(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(false);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: 0; }"));

  m_scroll = new QVariantAnimation(this);
  m_scroll->setDuration(150);
  m_scroll->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_scroll, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
}

void ChatListView::reveal(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QRect row = visualRect(index);
  const QRect shown = viewport()->rect();
  QScrollBar* bar = verticalScrollBar();
  int target = bar->value();
  if (row.top() < shown.top()) {
    target += row.top() - shown.top();
  } else if (row.bottom() > shown.bottom()) {
    target += qMin(row.bottom() - shown.bottom(), row.top() - shown.top());
  } else {
    return;
  }
  target = qBound(bar->minimum(), target, bar->maximum());
  m_scroll->stop();
  if (!isVisible()) {
    bar->setValue(target);
    return;
  }
  m_scroll->setStartValue(bar->value());
  m_scroll->setEndValue(target);
  m_scroll->start();
}

void ChatListView::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  if (!onPaintOver) return;
  QPainter painter(viewport());
  onPaintOver(painter);
}

void ChatListView::keyPressEvent(QKeyEvent* event) {
  if (isListKey(*event)) {
    if (onKey && onKey(*event)) {
      event->accept();
    } else {
      // Left to the rest of the window.
      event->ignore();
    }
    return;
  }
  QListView::keyPressEvent(event);
}

void ChatListView::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && onClick) onClick(index);
}

void ChatListView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (index.isValid() && onContextMenu) onContextMenu(index, event->globalPos());
  event->accept();
}
