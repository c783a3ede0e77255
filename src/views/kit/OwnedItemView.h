#pragma once

#include <QContextMenuEvent>
#include <QMouseEvent>

// The rows of a view that keeps its selection in the store: an item view whose clicks and menus go
// to its owner (`handlePress`, `handleContextMenu`) and that never selects or drags by itself.
template <typename View, typename Owner>
class OwnedItemView : public View {
 public:
  OwnedItemView(Owner& owner, QWidget* parent) : View(parent), m_owner(owner) {}

  // Lays the rows out now, so a scroll right after a change of rows lands on the right row.
  void layoutNow() { this->executeDelayedItemsLayout(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override { m_owner.handlePress(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { m_owner.handlePress(event); }
  void mouseMoveEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void contextMenuEvent(QContextMenuEvent* event) override { m_owner.handleContextMenu(event); }

  Owner& m_owner;
};
