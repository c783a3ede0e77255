#pragma once

#include <QObject>
#include <functional>
#include <optional>

class QAbstractItemView;

// Which row of a list a pointer aiming at it is on, so that a list whose rows change can keep
// that row where it is while the user aims: a click then lands on the row that was aimed at.
// A pointer aims while a button pressed on the rows is down, and for a moment after it last
// moved over them (or turned the wheel); a pointer at rest holds nothing, so a list watched with
// the pointer lying on it still follows its sort. `released` comes when the pointer has left
// the rows and no button is down on them.
class PointerHold : public QObject {
  Q_OBJECT
 public:
  // How long a pointer that stopped over the rows still counts as aiming.
  static constexpr qint64 kAimMs = 1000;

  // `steadyMs` reads a monotonic clock in milliseconds.
  PointerHold(QAbstractItemView& view, std::function<qint64()> steadyMs);

  // The row under the pointer while it aims at the rows, or where a button is down on them.
  std::optional<int> heldRow() const;
  bool isHolding() const { return m_pressed || isAiming(); }

 Q_SIGNALS:
  void released();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isAiming() const;
  void leave();

  QAbstractItemView& m_view;
  std::function<qint64()> m_steadyMs;
  // The view did not ask for moves without a button: it gets none, as before the hold asked.
  bool m_viewTracks = false;
  bool m_inside = false;
  bool m_pressed = false;
  std::optional<qint64> m_movedAt;
  std::optional<int> m_pressedRow;
};
