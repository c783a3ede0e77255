#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/AskBackend.h"
#include "models/ChatDate.h"
#include "viewmodels/AskStore.h"

class AskCell;
class QLabel;

// The card under a question while its answer is awaited: what has happened, how long the wait
// has lasted, and a pulsing placeholder. A 0.1 s timer repaints the card alone, and only while
// it is visible.
class AskThinkingView : public QWidget {
  Q_OBJECT
 public:
  using Clock = std::function<ChatDate()>;

  AskThinkingView(const AskInFlight& flight, const QString& counts, std::optional<AskBackend> backend, Clock now,
                  QWidget* parent = nullptr);

  // Reads the clock and redraws; the timer calls it.
  void tick();
  double elapsed() const { return m_elapsed; }
  QString elapsedText() const;
  QStringList stepTexts() const;  // "title | detail" per step
  QString heading() const { return m_heading; }
  bool isTicking() const { return m_timer.isActive(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class Shimmer;
  QWidget* step(bool done, const QString& title, const QString& detail);

  AskInFlight m_flight;
  Clock m_now;
  double m_elapsed = 0;
  QTimer m_timer;
  QLabel* m_elapsedLabel = nullptr;
  Shimmer* m_shimmer = nullptr;
  QList<QPair<QString, QString>> m_steps;
  QString m_heading;
};
