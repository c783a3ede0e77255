#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/ChatDate.h"

class AskStore;
class AskSidebarToggle;
class AskCell;
class QLabel;
class QAbstractButton;

// The bar above a conversation: the sidebar toggle, the chat's title and question count, the
// time of the snapshot behind the latest answer, and "New chat". The snapshot age is redrawn
// once a second while the bar is visible.
class AskHeader : public QWidget {
  Q_OBJECT
 public:
  AskHeader(AskStore& store, std::function<void()> newChat, QWidget* parent = nullptr);

  // Reads the store again.
  void sync();
  QString title() const;
  QString countText() const;
  // The badge's text; empty while no badge is shown.
  QString freshnessText() const;
  bool isFreshnessTicking() const { return m_timer.isActive(); }
  AskSidebarToggle* sidebarToggle() const { return m_toggle; }
  QAbstractButton* newChatButton() const { return m_newChat; }

  // The snapshot time the badge shows and whether it is frozen by a question in flight.
  struct Freshness {
    ChatDate snapshot;
    bool inFlight = false;
  };
  static std::optional<Freshness> freshness(const AskStore& store);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class Badge;
  void tick();

  AskStore& m_store;
  AskSidebarToggle* m_toggle = nullptr;
  AskCell* m_title = nullptr;
  QLabel* m_count = nullptr;
  Badge* m_badge = nullptr;
  QAbstractButton* m_newChat = nullptr;
  QTimer m_timer;
  std::optional<Freshness> m_freshness;
};
