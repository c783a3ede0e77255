#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/ProcessEntry.h"
#include "models/GroupMode.h"
#include "models/ProcessGroup.h"
#include "viewmodels/SortOrders.h"
#include "views/kit/DeferredRefresh.h"
#include "views/processes/ProcessColumn.h"
#include "views/processes/ProcessTableItem.h"

class PointerHold;
class ProcessListViewModel;
class ProcessRowDelegate;
class ProcessTableHeader;
class ProcessTableModel;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

// The table of the Processes view: the column header, the query-warning slot, then either the
// rows or, when a search or filter hides every process, the search empty state.
//
// The visible processes, their groups and the flattened items are worked out once per store
// change (coalesced to one turn of the event loop, or at once when something reads them) and
// handed to the model as a diff. Sorting, selection and expansion live in the store.
class ProcessTableView : public QWidget {
  Q_OBJECT
 public:
  using Item = ProcessTableItem;

  explicit ProcessTableView(ProcessListViewModel& model, QWidget* parent = nullptr);
  ~ProcessTableView() override;

  // The search feedback slots. The query warning lies between the header and the rows in both
  // states; the search empty state replaces the rows. Each call replaces (and deletes) what the
  // slot held; the table takes ownership.
  void setQueryWarning(QWidget* widget);
  void setSearchEmptyState(QWidget* widget);
  QWidget* queryWarning() const { return m_queryWarning; }
  QWidget* searchEmptyState() const { return m_searchEmptyState; }

  // The visible processes, filtered, searched and sorted by the store.
  const QList<ProcessEntry>& rows();
  const QList<Item>& items();
  bool showsEmptyState();

  // Flattening: without groups every row is a single; a group of one is a single of its member;
  // any other group is a header followed, when expanded, by its members.
  static QList<Item> items(const QList<ProcessEntry>& rows, const std::optional<QList<ProcessGroup>>& groups,
                           const std::function<bool(const QString&)>& isExpanded);

  // Sorting through the store, one column at a time.
  void toggleSort(const ProcessColumn& column);
  bool isSorted(const ProcessColumn& column) const;
  bool ascending() const;

  // Keyboard navigation over the items.
  void step(int by);
  void jump(bool toFirst);
  void select(qint32 pid);
  std::optional<int> currentIndex();
  std::optional<QString> groupKey();
  void collapseSelection();
  void expandSelection();

  bool isFocused() const;

  QTableView* tableView() const;
  ProcessTableModel* tableModel() const { return m_model; }
  ProcessTableHeader* header() const { return m_header; }

  // For the grid: its key presses, clicks and context menus.
  bool handleKey(QKeyEvent* event);
  void handlePress(QMouseEvent* event);
  void handleContextMenu(QContextMenuEvent* event);

 Q_SIGNALS:
  // The visible processes were worked out again; `count` is their number.
  void rowsChanged(int count);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Grid;

  // `byUser`: the user changed what the table shows, which shows at once even under the pointer.
  void invalidate(bool byUser = true);
  void ensureCurrent();
  // The items to show for `fresh`: the same while no pointer holds a row, else `fresh` with the
  // held row and those above it in their places.
  // `held`: the row the pointer holds, read once per update (it lapses with time).
  QList<Item> heldItems(const QList<Item>& fresh, std::optional<int> held);
  void dropHiddenSelection();
  // Repaints the shown uptime cells whose text the latest refresh moved on.
  void repaintUptimes();
  void syncSelection();
  void scrollToId(const QString& id);
  void fitColumns();
  void setSlot(QVBoxLayout* host, QWidget*& current, QWidget* widget);

  ProcessListViewModel& m_store;
  ProcessTableModel* m_model = nullptr;
  ProcessRowDelegate* m_delegate = nullptr;
  ProcessTableHeader* m_header = nullptr;
  Grid* m_grid = nullptr;
  QStackedWidget* m_stack = nullptr;
  QVBoxLayout* m_warningHost = nullptr;
  QVBoxLayout* m_emptyHost = nullptr;
  QWidget* m_queryWarning = nullptr;
  QWidget* m_searchEmptyState = nullptr;

  QList<ProcessEntry> m_rows;
  bool m_dirty = true;
  bool m_userChange = true;
  PointerHold* m_hold = nullptr;
  bool m_held = false;  // what shows is not yet the store's order: the pointer holds it
  QSet<QString> m_gone;  // lines held in place that the store no longer lists
  // The group a click on its header folded or unfolded, until the table shows it.
  std::optional<QString> m_pointerGroup;
  // The order the rows were last laid out in: a new one is a new list, not a refresh.
  using ScrollOrder = std::pair<ProcessSortOrder, GroupMode>;
  std::optional<ScrollOrder> m_order;
  QDateTime m_uptimesAt;  // the refresh time the uptime cells were last invalidated for
  DeferredRefresh m_refresh{this, [this] { ensureCurrent(); }};
};
