/*
 * Watches a view's viewport to tell which row the pointer is pressing or aiming at, so that row
 * can be held in place. The event filter keeps m_inside, m_movedAt and the press state current,
 * and heldRow reads them on demand. When the pointer leaves, the view hides or the last button is
 * released, leave() emits released() unless something is still held.
 */
#include "views/kit/PointerHold.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>

PointerHold::PointerHold(QAbstractItemView& view, std::function<qint64()> steadyMs)
    : QObject(&view), m_view(view), m_steadyMs(std::move(steadyMs)) {
  QWidget* viewport = m_view.viewport();
  // Has to be read before tracking is switched on below, or the view's own setting would be lost.
  m_viewTracks = viewport->hasMouseTracking();
  // Aiming is told by moves, which come without a button only to a tracking widget.
  viewport->setMouseTracking(true);
  viewport->installEventFilter(this);
  m_inside = viewport->underMouse();
}

bool PointerHold::isAiming() const {
  // Aiming lapses by time alone: once kAimMs has passed since the last recorded movement, this
  // turns false without any event.
  return m_inside && m_movedAt && m_steadyMs() - *m_movedAt < kAimMs;
}

std::optional<int> PointerHold::heldRow() const {
  // A press outranks aiming, and one on empty space holds no row even if the pointer has since
  // moved over one.
  if (m_pressed) return m_pressedRow;
  if (!isAiming()) return std::nullopt;
  const QModelIndex index = m_view.indexAt(m_view.viewport()->mapFromGlobal(QCursor::pos()));
  if (!index.isValid()) return std::nullopt;
  return index.row();
}

bool PointerHold::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_view.viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Enter:
      m_inside = true;
      m_movedAt = m_steadyMs();
      break;
    case QEvent::MouseMove:
      m_inside = true;
      m_movedAt = m_steadyMs();
      // Buttonless moves arrive only because tracking was forced on, so they are swallowed to keep
      // the view from seeing events it never asked for.
      if (!m_viewTracks && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) return true;
      break;
    case QEvent::Wheel:
      // Scrolling brings new rows under a still pointer, so it counts as movement.
      if (m_inside) m_movedAt = m_steadyMs();
      break;
    case QEvent::Leave:
      m_inside = false;
      m_movedAt.reset();
      // A press whose release went elsewhere (a menu it opened) holds nothing.
      if (QGuiApplication::mouseButtons() == Qt::NoButton) m_pressed = false;
      leave();
      break;
    case QEvent::Hide:
      m_inside = false;
      m_pressed = false;
      m_movedAt.reset();
      leave();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      const QModelIndex index = m_view.indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      m_pressed = true;
      m_pressedRow = index.isValid() ? std::optional<int>(index.row()) : std::nullopt;
      break;
    }
    case QEvent::MouseButtonRelease:
      // With several buttons down, the press ends only when the last one is up.
      if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
        m_pressed = false;
        m_pressedRow.reset();
        // The pointer may have been dragged outside during the press, so its position is checked
        // again.
        m_inside = m_view.viewport()->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        // The hand that just clicked is still on its way: the next refresh holds.
        if (m_inside) m_movedAt = m_steadyMs();
        leave();
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void PointerHold::leave() {
  if (!isHolding()) Q_EMIT released();
}
