#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "models/Finding.h"
#include "models/LaunchItem.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"
#include "models/Severity.h"
#include "views/kit/DeferredRefresh.h"
#include "views/triage/FindingRowDelegate.h"

class PointerHold;
class ContentUnavailableView;
class ProcessListViewModel;
class QListView;
class QMenu;
class QStackedWidget;
class SeverityChip;
class TriageTile;
template <typename View, typename Owner>
class OwnedItemView;

// The Triage view: four tiles about the whole machine, the findings heading with one filter chip
// per severity, and the store's visible findings, one row each, or why there are none.
//
// It keeps nothing of its own but its keyboard focus: rows, counts and the selection are read
// from the store at each change, and the selection, the severity filter and mutes are written
// back into it. The whole view takes the focus, so the arrow keys work wherever it was clicked.
class TriageView : public QWidget {
  Q_OBJECT
 public:
  explicit TriageView(ProcessListViewModel& model, QWidget* parent = nullptr);
  ~TriageView() override;

  // The store's visible findings, worked out once per change.
  const QList<Finding>& rows();
  bool showsEmptyState();

  // Tile values: processes with a known ad-hoc or unsigned signature outside a toolchain, and
  // listening sockets not on a loopback address.
  static int unsignedCount(const QList<ProcessEntry>& processes);
  static int exposedCount(const QList<PortEntry>& ports);
  // The services and autostart entries that are not the distribution's: the Launch view's list
  // while it hides the system's.
  static int persistenceCount(const QList<LaunchItem>& items);
  // Unmuted findings of a severity, whatever the search and the filter.
  static qint64 chipCount(const ProcessListViewModel& store, Severity severity);

  struct EmptyState {
    QString title;
    QString symbol;
    QColor colour;
    QString description;
    bool offersClearSearch = false;  // the search hides the findings
  };
  // Why the list is empty, from the unmuted findings and the severity filter.
  static EmptyState emptyState(const ProcessListViewModel& store);

  // Keyboard operations; each writes the store's selection and scrolls the row into view.
  void step(int offset);
  void jump(bool toFirst);
  bool isFocused() const { return hasFocus(); }

  // The context menu of a row: the process's actions when the store knows its first pid, then
  // "Mute Finding". The caller owns the menu.
  QMenu* contextMenu(const Finding& finding, QWidget* parent = nullptr);

  QListView* listView() const;
  FindingListModel* listModel() const { return m_model; }
  TriageTile* tile(int index) const { return m_tiles.value(index); }
  SeverityChip* chip(Severity severity) const { return m_chips.value(severity); }
  ContentUnavailableView* emptyView() const { return m_empty; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class List;
  // The list hands its clicks and menus to handlePress and handleContextMenu.
  friend class OwnedItemView<QListView, TriageView>;

  void invalidate(bool byUser = true);
  void ensureCurrent();
  bool movesHeldRow(const QList<Finding>& fresh) const;
  void updateTiles();
  void updateChips();
  void syncSelection();
  void select(int row);
  void watchClicks(QWidget* widget);
  void handlePress(QMouseEvent* event);
  void handleContextMenu(QContextMenuEvent* event);

  ProcessListViewModel& m_store;
  FindingListModel* m_model = nullptr;
  FindingRowDelegate* m_delegate = nullptr;
  List* m_list = nullptr;
  QStackedWidget* m_stack = nullptr;
  ContentUnavailableView* m_empty = nullptr;
  QList<TriageTile*> m_tiles;
  QHash<Severity, SeverityChip*> m_chips;
  QList<Finding> m_rows;
  bool m_dirty = true;
  bool m_userChange = true;  // the pending change is the user's (mute, filter, search), not a refresh's
  PointerHold* m_hold = nullptr;
  DeferredRefresh m_refresh{this, [this] { ensureCurrent(); }};
  DeferredRefresh m_tilesRefresh{this, [this] { updateTiles(); }};
};
