#pragma once

#include <QListView>
#include <functional>

// The chat history list: takes the keyboard focus without a focus ring, hands the list's keys,
// clicks and context menus to its owner, and passes on the keys the owner leaves.
class ChatListView : public QListView {
  Q_OBJECT
 public:
  explicit ChatListView(QWidget* parent = nullptr);

  // Up, Down, Backspace, Delete and Return (also when repeated); true when handled.
  std::function<bool(QKeyEvent& event)> onKey;
  std::function<void(const QModelIndex& index)> onClick;
  std::function<void(const QModelIndex& index, const QPoint& globalPos)> onContextMenu;
  // Paints over the rows once they are drawn.
  std::function<void(QPainter& painter)> onPaintOver;

  // Scrolls just far enough to show the row, with a short ease-out.
  void reveal(const QModelIndex& index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  class QVariantAnimation* m_scroll = nullptr;
};
