#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <tuple>

#include "models/GroupMode.h"
#include "models/PortEntry.h"
#include "models/PortGroup.h"
#include "viewmodels/StoreTypes.h"
#include "views/kit/DeferredRefresh.h"
#include "views/ports/PortColumn.h"
#include "views/ports/PortsTableItem.h"

class ContentUnavailableView;
class PointerHold;
class PortRowDelegate;
class QContextMenuEvent;
class QHelpEvent;
class QMouseEvent;
class PortsFilterBar;
class PortsTableModel;
class ProcessListViewModel;
class QStackedWidget;
class QTableView;
class SortHeader;

// The table of the Ports view: the filter bar, the column header, then the rows (flat, in the
// two sections "LISTENING" and "ESTABLISHED", or grouped) followed by the root note, or the
// empty state when there are no rows. The rows are the store's visiblePorts, already filtered,
// searched and sorted; selection, filter, grouping, expansion and sort order live in the store.
//
// The lines are worked out once per store change (coalesced to one turn of the event loop, or
// at once when something reads them) and handed to the model as a diff. The table as a whole
// takes the keyboard focus; its children take none of their own.
class PortsTableView : public QWidget {
  Q_OBJECT
 public:
  using Item = PortsTableItem;
  using Line = PortsTableLine;

  explicit PortsTableView(ProcessListViewModel& model, QWidget* parent = nullptr);
  ~PortsTableView() override;

  // The rows handed over by the store, and the lines drawn from them.
  const QList<PortEntry>& rows();
  const QList<Line>& lines();
  bool showsEmptyState();

  // A group of one is a single; any other group a header followed, when expanded, by its members.
  static QList<Item> items(const QList<PortGroup>& groups, const std::function<bool(const QString&)>& isExpanded);
  // The chip text of a filter, with the store's count where the chip shows one.
  QString label(PortFilter filter) const;
  // The note on processes whose sockets could not be read; none below 1.
  std::optional<QString> rootCaveat() const;
  // `hiddenListeners`: the listeners whose owner those processes may be.
  static QString rootCaveat(int inaccessibleCount, int hiddenListeners = 0);

  // Sorting through the store, one column at a time.
  void toggleSort(const PortColumn& column);
  bool isSorted(const PortColumn& column) const;
  bool ascending() const;

  // Keyboard navigation: the identities of the port lines, in the order shown.
  QStringList navigationIDs();
  void step(int delta);
  void jump(bool toFirst);
  std::optional<QString> selectedGroupKey();
  void collapseSelection();
  void expandSelection();

  bool isFocused() const { return hasFocus(); }

  QTableView* tableView() const;
  PortsTableModel* tableModel() const { return m_model; }
  PortsFilterBar* filterBar() const { return m_filterBar; }
  SortHeader* header() const { return m_header; }
  ContentUnavailableView* emptyState() const { return m_empty; }
  // The rectangle of a line in the table view's viewport.
  QRect lineRect(const QString& id);

  // For the grid: its clicks, menus and tooltips.
  void handlePress(QMouseEvent* event);
  void handleContextMenu(QContextMenuEvent* event);
  bool handleToolTip(QHelpEvent* event);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Grid;

  // `byUser`: the user changed what the table shows, which shows at once even under the pointer.
  void invalidate(bool byUser = true);
  void ensureCurrent();
  // "No Ports", or the search that hides them with the way to clear it.
  void updateEmptyState();
  // The lines to show for `fresh`: the same while no pointer holds a line, else `fresh` with the
  // held line and those above it in their places.
  // `held`: the line the pointer holds, read once per update (it lapses with time).
  QList<Line> heldLines(const QList<Line>& fresh, std::optional<int> held);
  void dropHiddenSelection();
  QList<Line> buildLines(const QList<PortEntry>& rows) const;
  void fitHeights();
  void fitWidth();
  void syncSelection();
  void select(const QString& id);
  void scrollToId(const QString& id);

  ProcessListViewModel& m_store;
  PortsFilterBar* m_filterBar = nullptr;
  SortHeader* m_header = nullptr;
  PortsTableModel* m_model = nullptr;
  PortRowDelegate* m_delegate = nullptr;
  Grid* m_grid = nullptr;
  ContentUnavailableView* m_empty = nullptr;
  QStackedWidget* m_stack = nullptr;

  QList<PortEntry> m_rows;
  QStringList m_groupKeys;
  bool m_dirty = true;
  bool m_userChange = true;
  PointerHold* m_hold = nullptr;
  bool m_held = false;  // what shows is not yet the store's order: the pointer holds it
  QSet<QString> m_gone;  // lines held in place whose sockets or groups are gone
  // The group a click on its header folded or unfolded, until the table shows it.
  std::optional<QString> m_pointerGroup;
  quint64 m_byPidShape = 0;  // the store's byPidShapeGeneration() the lines were worked out for
  // The order the lines were last laid out in: a new one is a new list, not a refresh.
  using ScrollOrder = std::tuple<PortSortOrder, GroupMode, PortFilter>;
  std::optional<ScrollOrder> m_order;
  DeferredRefresh m_refresh{this, [this] { ensureCurrent(); }};
};
