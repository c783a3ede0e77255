/*
 * A row that lays its cells out side by side and acts as one button. setAction stores the action
 * and sets hover text, cursor and dimming to match; a left press arms the row, and a left release
 * inside it emits clicked and then runs the action.
 */
#include "views/ask/AskRow.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>

#include "views/kit/PlainText.h"

AskRow::AskRow(const QColor& fill, const QMargins& padding, QWidget* parent)
    : RoundedBox(fill, Qt::transparent, 0, parent), m_layout(new QHBoxLayout(this)) {
  m_layout->setContentsMargins(padding);
  m_layout->setSpacing(12);
}

void AskRow::setAction(std::function<void()> action, const QString& help) {
  m_action = std::move(action);
  setToolTip(m_action ? plainToolTip(help) : QString());
  setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setLive(bool(m_action));
}

void AskRow::setLive(bool live) {
  const bool dimmed = !live;
  if (dimmed == m_dimmed) return;
  m_dimmed = dimmed;
  if (dimmed) {
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.55);
    setGraphicsEffect(effect);
  } else {
    // Qt deletes the installed effect here, so dimming again has to create a new one.
    setGraphicsEffect(nullptr);
  }
}

void AskRow::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton && m_action;
  event->accept();
}

void AskRow::mouseReleaseEvent(QMouseEvent* event) {
  // Any release disarms the row, so a press that ends outside it cannot count towards a later
  // click.
  const bool pressed = std::exchange(m_pressed, false);
  if (!pressed || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (!m_action) return;
  // The action may change the store, which may rebuild this row; run a copy.
  const std::function<void()> action = m_action;
  Q_EMIT clicked();
  action();
}
