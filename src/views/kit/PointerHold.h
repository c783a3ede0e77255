#pragma once

#include <QObject>
#include <optional>

class QAbstractItemView;

// Which row of a list a hovering or pressed pointer is on, so that a list whose rows change can
// keep that row where it is until the pointer leaves: a click then lands on the row that was
// aimed at. `released` comes when the pointer has left the rows and no button is down on them.
class PointerHold : public QObject {
  Q_OBJECT
 public:
  explicit PointerHold(QAbstractItemView& view);

  // The row under the pointer while it hovers over the rows or a button pressed on them is down.
  std::optional<int> heldRow() const;
  bool isHolding() const { return m_inside || m_pressed; }

 Q_SIGNALS:
  void released();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void leave();

  QAbstractItemView& m_view;
  bool m_inside = false;
  bool m_pressed = false;
  std::optional<int> m_pressedRow;
};
