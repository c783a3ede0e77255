#pragma once

#include <QList>
#include <QSet>
#include <QWidget>

#include "models/LaunchItem.h"
#include "views/kit/DeferredRefresh.h"
#include "views/launch/LaunchColumn.h"

class ContentUnavailableView;
class HorizontalOverflow;
class ToggleChip;
class LaunchItemRowDelegate;
class LaunchItemsModel;
class PointerHold;
class ProcessListViewModel;
class QLabel;
class QStackedWidget;
class QTableView;
class SortableHeader;
class TextBlock;

// The table of the Launch view (systemd units and autostart entries): the filter bar (the
// System chip, a note when no manager answered, and a count), the column
// header and the job rows, or the empty state when no job is listed. The rows are the store's
// visible launch items, already filtered, searched and sorted; the table only shows them and
// writes the selection, the sort order and the Apple flag back into the store.
//
// The table as a whole takes the keyboard focus, so Home and End work on an empty list too.
class LaunchItemsTableView : public QWidget {
  Q_OBJECT
 public:
  explicit LaunchItemsTableView(ProcessListViewModel& model, QWidget* parent = nullptr);
  ~LaunchItemsTableView() override;

  // The store's visible launch items, worked out once per change.
  const QList<LaunchItem>& rows();
  // "<n> items · <m> running" over the rows.
  QString summary();
  static QString summary(const QList<LaunchItem>& rows);
  bool showsEmptyState();

  // Sorting through the store, one column at a time.
  bool isSorted(const LaunchColumn& column) const;
  bool ascending() const;
  void toggleSort(const LaunchColumn& column);

  // Keyboard navigation; both bring the new selection into view.
  void step(int delta);
  void jump(bool toFirst);
  bool handleKey(QKeyEvent* event);

  bool isFocused() const { return hasFocus(); }

  // The parts, for the window and for tests.
  ToggleChip* appleChip() const { return m_chip; }
  QLabel* summaryLabel() const { return m_summary; }
  // Shown while no service manager answers the store's launch refreshes.
  TextBlock* managerNote() const { return m_managerNote; }
  static QString noManagerText();
  // The store's word on a manager that does not answer, or noManagerText() while none answered at all.
  void showManagerNote();
  SortableHeader* header() const { return m_header; }
  // The narrowest the rows go before they scroll sideways: the columns that never leave.
  int leastWidth() const { return m_leastWidth; }
  QTableView* tableView() const;
  LaunchItemsModel* tableModel() const { return m_model; }
  ContentUnavailableView* emptyState() const { return m_empty; }

  // For the rows: a click selects, a secondary click opens the job's menu.
  void handlePress(QMouseEvent* event);
  void handleContextMenu(QContextMenuEvent* event);
  QString toolTipAt(const QPoint& viewportPos) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Grid;

  // `byUser`: the user changed what the table shows, which shows at once even under the pointer.
  void invalidate(bool byUser = true);
  void ensureCurrent();
  // Drops the store's selection when the rows no longer show it.
  void dropHiddenSelection();
  void syncSelection();
  void select(int row);
  void updateEmptyState();
  // Shares the header's width among the columns, the rows following.
  void fitColumns();

  ProcessListViewModel& m_store;
  LaunchItemsModel* m_model = nullptr;
  LaunchItemRowDelegate* m_delegate = nullptr;
  Grid* m_grid = nullptr;
  ToggleChip* m_chip = nullptr;
  QLabel* m_summary = nullptr;
  TextBlock* m_managerNote = nullptr;
  SortableHeader* m_header = nullptr;
  QStackedWidget* m_stack = nullptr;
  ContentUnavailableView* m_empty = nullptr;
  HorizontalOverflow* m_overflow = nullptr;
  int m_leastWidth = 0;

  QList<LaunchItem> m_rows;
  bool m_dirty = true;
  bool m_userChange = true;
  PointerHold* m_hold = nullptr;
  bool m_held = false;  // what shows is not yet the store's order: the pointer holds it
  QSet<QString> m_gone;  // rows held in place whose items are gone
  DeferredRefresh m_refresh{this, [this] { ensureCurrent(); }};
};
