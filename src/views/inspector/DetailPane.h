#pragma once

#include <QWidget>

class ContentUnavailableView;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The frame of every detail pane on the right of the main window: the panel colour, a 1 px
// line along the leading edge drawn over the content, and either an empty state or one
// scrolling column (18 px insets, 14 px between its blocks) stretched to the pane's width.
class DetailPane : public QWidget {
  Q_OBJECT
 public:
  explicit DetailPane(QWidget* parent = nullptr);

  void showEmpty(const QString& symbol, const QString& title, const QString& description);
  // Shows the column; its blocks stay until clearColumn().
  void showColumn();
  bool isShowingColumn() const;
  // Deletes every block of the column and scrolls back to the top.
  void clearColumn();

  QVBoxLayout* column() const { return m_column; }
  QScrollArea* scrollArea() const { return m_scroll; }
  ContentUnavailableView* emptyState() const { return m_empty; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showPage(QWidget* page);
  class Edge;
  QStackedLayout* m_stack = nullptr;
  ContentUnavailableView* m_empty = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_columnHost = nullptr;
  QVBoxLayout* m_column = nullptr;
  Edge* m_edge = nullptr;
};
