#pragma once

#include <QAbstractButton>
#include <QKeySequence>

class AskStore;

// The chats sidebar's show-and-hide button: "sidebar.left" in a 24 × 24 click area.
class AskSidebarToggle : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AskSidebarToggle(AskStore& store, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {24, 24}; }
  // The window's menu command that does the same, named in the tooltip.
  static QKeySequence menuShortcut() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();
  AskStore& m_store;
};
