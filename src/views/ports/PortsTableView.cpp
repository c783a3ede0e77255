/*
 * Shows the store's sockets as a one-column table under the filter bar and a sortable header, or a
 * placeholder when there are none to list. Store signals only mark the table dirty and schedule a
 * refresh; ensureCurrent() does the rebuild, and accessors call it first so that they never answer
 * from old lines. Clicks and keys write to the store and come back as its signals. While the
 * pointer holds a row, heldLines() may keep an older order on screen, and m_gone then names the
 * lines that are shown but no longer exist.
 */
#include "views/ports/PortsTableView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include "models/Loopback.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/ColumnSort.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/HeldOrder.h"
#include "views/kit/ListKeys.h"
#include "views/kit/OwnedItemView.h"
#include "views/kit/PlainText.h"
#include "views/kit/PointerHold.h"
#include "views/kit/ProcessActionsMenu.h"
#include "views/kit/ScrollAnchor.h"
#include "views/kit/SearchMiss.h"
#include "views/kit/SortHeader.h"
#include "views/kit/Theme.h"
#include "views/ports/PortRow.h"
#include "views/ports/PortRowDelegate.h"
#include "views/ports/PortsFilterBar.h"
#include "views/ports/PortsTableModel.h"

// The rows: a one-column table whose clicks, menus and tooltips go to the owner, so that the
// selection and the expansion are always written to the store. It takes no focus: a click on it
// focuses the table as a whole.
class PortsTableView::Grid : public OwnedItemView<QTableView, PortsTableView> {
 public:
  explicit Grid(PortsTableView& owner) : OwnedItemView(owner, &owner) {}

 protected:
  // An ignored key event passes up to the parent widgets, and so reaches the view's own
  // keyPressEvent().
  void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && m_owner.handleToolTip(static_cast<QHelpEvent*>(event))) return true;
    return QTableView::viewportEvent(event);
  }
  // The column width depends on the viewport's, which is settled only once the base class has
  // handled the resize.
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    m_owner.fitWidth();
  }
  // The rows are painted first, so that what is drawn for the lines in m_gone lands on top of
  // them.
  void paintEvent(QPaintEvent* event) override {
    QTableView::paintEvent(event);
    HeldOrder::veilGone(*this, m_owner.m_gone, *m_owner.m_model, Theme::bgApp());
  }
};

namespace {

// Traffic is not in PortColumn::all() and has to come last: header index i then equals the index
// in all(), which the sort lookup and the click handler both rely on.
QList<SortHeader::Column> headerColumns() {
  QList<SortHeader::Column> columns;
  for (const PortColumn& c : PortColumn::all()) columns.append({c.title, c.width, true});
  columns.append({PortColumn::trafficTitle(), PortColumn::kTrafficMin, false});
  return columns;
}

}  // namespace

// Builds the parts in the order they need each other: the model before the delegate that reads it,
// the grid before the hold that watches it. The closing invalidate() marks the table dirty, so the
// first use builds the lines.
PortsTableView::PortsTableView(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgApp());
  palette.setColor(QPalette::Base, Theme::bgApp());
  setPalette(palette);
  setFocusPolicy(Qt::StrongFocus);

  m_filterBar = new PortsFilterBar(m_store, this);

  m_header = new SortHeader(
      headerColumns(), {PortColumn::kLeading, PortColumn::kHeaderTrailing, PortColumn::kGap, PortColumn::kHeaderHeight},
      [this]() -> std::optional<std::pair<int, bool>> {
        // Tells the header which column carries the sort mark and in which direction; no match
        // means no mark.
        for (int i = 0; i < PortColumn::all().size(); ++i)
          if (isSorted(PortColumn::all()[i])) return std::pair{i, ascending()};
        return std::nullopt;
      },
      this);
  connect(m_header, &SortHeader::columnClicked, this,
          [this](int column) { toggleSort(PortColumn::all().at(column)); });

  m_model = new PortsTableModel(m_store, this);
  m_grid = new Grid(*this);
  m_grid->setModel(m_model);
  m_delegate = new PortRowDelegate(m_store, *m_model, this);
  m_grid->setItemDelegate(m_delegate);
  m_grid->setFrameShape(QFrame::NoFrame);
  m_grid->setShowGrid(false);
  m_grid->setWordWrap(false);
  m_grid->setCornerButtonEnabled(false);
  m_grid->setTabKeyNavigation(false);
  m_grid->setFocusPolicy(Qt::NoFocus);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_grid->verticalHeader()->hide();
  // Heights are set by fitHeights() alone, as they differ by kind of line. The minimum of 1 keeps
  // the style's own minimum from stretching a low line.
  m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_grid->verticalHeader()->setMinimumSectionSize(1);
  m_grid->verticalHeader()->setDefaultSectionSize(PortColumn::kRowHeight);
  m_grid->horizontalHeader()->hide();
  m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_grid->viewport()->setAutoFillBackground(true);
  m_grid->viewport()->setPalette(palette);

  m_empty = new ContentUnavailableView(QStringLiteral("network.slash"), QStringLiteral("No Ports"), {}, this);

  // ensureCurrent() picks the page by number: 0 is the grid and 1 the placeholder, so the order of
  // these two calls matters.
  m_stack = new QStackedWidget(this);
  m_stack->addWidget(m_grid);
  m_stack->addWidget(m_empty);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_filterBar);
  layout->addWidget(m_header);
  layout->addWidget(m_stack, 1);

  // The header is not part of the scrolled table, so it is shifted by hand: scrolled 30 pixels to
  // the right, it is drawn at -30.
  connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int value) { m_header->setOffset(-value); });
  // A refresh's new order waits while it would move the line an aiming pointer is on; what the user
  // changed shows at once. A group the pointer folds or unfolds opens below its header.
  m_hold = new PointerHold(*m_grid, [this] { return m_store.steadyMs(); });
  // Once the pointer lets go, a rebuild is needed only if the last one showed something other than
  // the store's own order.
  connect(m_hold, &PointerHold::released, this, [this] {
    if (m_held) invalidate(false);
  });
  // Two ways to go stale: the first counts as a change by the user, which overrides a held row,
  // the second as a plain refresh, which respects it.
  const auto stale = [this] { invalidate(); };
  const auto refreshed = [this] { invalidate(false); };
  connect(&m_store, &ProcessListViewModel::portsChanged, this, refreshed);
  // The lines show no CPU or memory figure, which most refreshes change and nothing else.
  connect(&m_store, &ProcessListViewModel::byPidChanged, this, [this] {
    if (m_store.byPidShapeGeneration() != m_byPidShape) invalidate(false);
  });
  connect(&m_store, &ProcessListViewModel::inaccessibleCountChanged, this, refreshed);
  connect(&m_store, &ProcessListViewModel::portFilterChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::portSortOrderChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::searchTextChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::groupModeChanged, this, stale);
  // A group folded with the pointer sets m_pointerGroup first and so counts as a refresh: the
  // header under the pointer stays put. Folding from the keyboard leaves it empty and shows at
  // once.
  connect(&m_store, &ProcessListViewModel::expandedGroupsChanged, this, [this] { invalidate(!m_pointerGroup); });
  connect(&m_store, &ProcessListViewModel::portSortOrderChanged, m_header, qOverload<>(&QWidget::update));
  // A new selection alters no line, so there is no rebuild. The delegate reads the selection while
  // painting, hence the repaint of the whole viewport.
  connect(&m_store, &ProcessListViewModel::portSelectionChanged, this, [this] {
    syncSelection();
    m_grid->viewport()->update();
  });
  invalidate();
}

PortsTableView::~PortsTableView() {
  // The hold watches the rows' viewport, which tells it of a leave while the children go:
  // by then this view is half gone.
  delete m_hold;
}

QTableView* PortsTableView::tableView() const { return m_grid; }

// The user flag sticks until the next rebuild: a user change followed by a refresh, both before
// that rebuild, still counts as the user's. Several calls in a row lead to one rebuild, as the
// first ensureCurrent() clears m_dirty.
void PortsTableView::invalidate(bool byUser) {
  m_userChange = m_userChange || byUser;
  m_dirty = true;
  m_refresh.schedule();
}

void PortsTableView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ensureCurrent();
  fitWidth();
  // Shown means focused, so the arrow keys work at once.
  setFocus(Qt::OtherFocusReason);
}

// The reference points at the member list, which the next rebuild replaces.
const QList<PortEntry>& PortsTableView::rows() {
  ensureCurrent();
  return m_rows;
}

const QList<PortsTableView::Line>& PortsTableView::lines() {
  ensureCurrent();
  return m_model->lines();
}

bool PortsTableView::showsEmptyState() {
  ensureCurrent();
  return m_rows.isEmpty();
}

// Flattens groups into items. A group of one is shown as its bare member, whatever its expansion;
// others get a header, followed by the members if expanded. Groups of 1 and 3 members give 2 items
// with the second folded and 5 with it open.
QList<PortsTableView::Item> PortsTableView::items(const QList<PortGroup>& groups,
                                                  const std::function<bool(const QString&)>& isExpanded) {
  QList<Item> out;
  for (const PortGroup& group : groups) {
    if (group.members.size() == 1) {
      out.append(Item::single(group.members.first()));
      continue;
    }
    out.append(Item::header(group));
    if (isExpanded(group.key))
      for (const PortEntry& member : group.members) out.append(Item::child(member));
  }
  return out;
}

QString PortsTableView::label(PortFilter filter) const { return PortsFilterBar::label(filter, m_store.portCount(filter)); }

// Puts the sentence together with singular and plural forms: 3 processes and 2 listeners give "3
// processes need root to inspect their sockets · the owners of 2 listeners are hidden". With no
// hidden listener the second half is left out.
QString PortsTableView::rootCaveat(int inaccessibleCount, int hiddenListeners) {
  QString text = inaccessibleCount == 1
                     ? QStringLiteral("1 process needs root to inspect its sockets")
                     : QString::number(inaccessibleCount) + QStringLiteral(" processes need root to inspect their sockets");
  if (hiddenListeners == 1) text += QStringLiteral(" \u00B7 the owner of 1 listener is hidden");
  if (hiddenListeners > 1)
    text += QStringLiteral(" \u00B7 the owners of ") + QString::number(hiddenListeners) +
            QStringLiteral(" listeners are hidden");
  return text;
}

// Counts over the store's whole port list, not the visible rows, so a search or filter does not
// change the note.
std::optional<QString> PortsTableView::rootCaveat() const {
  if (m_store.inaccessibleCount() < 1) return std::nullopt;
  int hidden = 0;
  for (const PortEntry& p : m_store.ports())
    if (p.owner == PortOwner::needsRoot && p.isListening) ++hidden;
  return rootCaveat(m_store.inaccessibleCount(), hidden);
}

// Turns the visible rows into drawn lines in one of three layouts: grouped, a flat list when one
// filter is chosen, or two titled sections when all ports are shown. It changes nothing in the
// view, so heldLines() can compare its result with what is on screen.
QList<PortsTableView::Line> PortsTableView::buildLines(const QList<PortEntry>& rows) const {
  // Connections of each listener: the sockets of its process on its port that do not listen.
  QHash<QPair<qint32, quint16>, int> connections;
  // Taken from all ports, so a search that hides the connections does not lower a listener's
  // count. Three non-listening sockets of pid 500 on local port 8080 make {500, 8080} count 3,
  // shown by that process's listener on 8080.
  for (const PortEntry& p : m_store.ports())
    if (!p.isListening) ++connections[{p.pid, p.localPort}];
  const auto portLine = [&connections](const PortEntry& e, int indent, bool isAlternate) {
    Line line;
    line.kind = Line::Kind::port;
    line.entry = e;
    line.count = e.isListening ? connections.value({e.pid, e.localPort}) : 0;
    line.indent = indent;
    line.isAlternate = isAlternate;
    return line;
  };

  QList<Line> out;
  if (m_store.groupMode() != GroupMode::none) {
    const QList<PortGroup> groups = m_store.portGroups(rows);
    const QList<Item> list = items(groups, [this](const QString& key) { return m_store.isGroupExpanded(key); });
    // The stripe goes by position in the flattened list, so headers take part in the alternation
    // along with the ports.
    for (int p = 0; p < list.size(); ++p) {
      const Item& item = list[p];
      switch (item.kind) {
        case Item::Kind::single: out.append(portLine(item.entry, PortColumn::kChevronRoom, p % 2 == 1)); break;
        // This indent is also the only mark of a child in the finished line; heldLines() uses it
        // to tell children from single rows.
        case Item::Kind::child: out.append(portLine(item.entry, PortColumn::kChildIndent, p % 2 == 1)); break;
        case Item::Kind::header: {
          Line line;
          line.kind = Line::Kind::header;
          line.group = item.group;
          line.isAlternate = p % 2 == 1;
          out.append(line);
          break;
        }
      }
    }
  } else if (m_store.portFilter() != PortFilter::all) {
    for (int i = 0; i < rows.size(); ++i) out.append(portLine(rows[i], 0, i % 2 == 1));
  } else {
    QList<PortEntry> listening;
    QList<PortEntry> other;
    // Both lists keep the order of the rows, so the chosen sort holds within each section.
    for (const PortEntry& e : rows) (e.isListening ? listening : other).append(e);
    const auto section = [&](const QString& title, const QList<PortEntry>& members) {
      // A section without members gets no title either.
      if (members.isEmpty()) return;
      Line line;
      line.kind = Line::Kind::section;
      line.text = title;
      line.count = int(members.size());
      out.append(line);
      // Counting starts afresh in each section, so the first row under a title is never striped.
      for (int i = 0; i < members.size(); ++i) out.append(portLine(members[i], 0, i % 2 == 1));
    };
    section(QStringLiteral("LISTENING"), listening);
    section(QStringLiteral("ESTABLISHED"), other);
  }
  // With no rows the note is left out here, and updateEmptyState() passes the same text to the
  // placeholder instead.
  if (const std::optional<QString> note = rootCaveat(); note && !rows.isEmpty()) {
    Line line;
    line.kind = Line::Kind::note;
    line.text = *note;
    out.append(line);
  }
  return out;
}

void PortsTableView::dropHiddenSelection() {
  // The detail pane follows what the table shows: a listed socket that the search hides is no
  // longer selected.
  const std::optional<PortEntry> selected = m_store.selectedPort();
  if (!selected) return;
  // Compares with the filtered rows, not the drawn lines, so a socket inside a folded group stays
  // selected.
  for (const PortEntry& row : m_rows)
    if (row.id() == selected->id()) return;
  // The store is changed from the event loop, not in the middle of a rebuild. By then something
  // else may be selected, so the id is checked again; with this view as context, the call is
  // dropped if the view is destroyed first.
  QMetaObject::invokeMethod(this, [this, id = selected->id()] {
    if (m_store.portSelection() == id) m_store.dropPortSelection();
  }, Qt::QueuedConnection);
}

// Chooses between the fresh lines and an arrangement that keeps the held row in place. It first
// clears the state of the last rebuild, so the user flag, the pointer's group and the gone ids
// each serve one rebuild only. Without a held row, or if the row would not move, the fresh lines
// are returned as they are.
QList<PortsTableView::Line> PortsTableView::heldLines(const QList<Line>& fresh, std::optional<int> held) {
  m_userChange = false;
  const std::optional<QString> folded = std::exchange(m_pointerGroup, std::nullopt);
  m_held = false;
  m_gone.clear();
  const QList<Line>& shown = m_model->lines();
  const auto height = [this](const Line& line) { return m_delegate->lineHeight(line); };
  if (!held || !HeldOrder::moves<Line>(shown, fresh, *held, height)) return fresh;
  // The test picks out the children of the group the pointer has just folded or unfolded. Single
  // rows have another indent and so do not match.
  QList<Line> out = HeldOrder::arrange<Line>(shown, fresh, *held, [this, &folded](const Line& line) {
    return folded && line.isPort() && line.indent == PortColumn::kChildIndent &&
           m_store.portGroupKey(line.entry) == *folded;
  });
  QSet<QString> ids;
  for (const Line& line : fresh) ids.insert(line.id());
  // The stripes follow the lines as shown, restarting under each section's title.
  int stripe = 0;
  // Lines that are in the arrangement but not in the fresh list have ended and are only still
  // shown. Their ids go to m_gone, which painting, clicks, the context menu and keyboard steps
  // consult.
  for (Line& line : out) {
    if (!ids.contains(line.id())) m_gone.insert(line.id());
    if (line.kind == Line::Kind::section) stripe = 0;
    if (line.kind != Line::Kind::port && line.kind != Line::Kind::header) continue;
    // Only ports and headers advance the stripe: a title followed by three ports gives plain,
    // striped, plain.
    line.isAlternate = stripe++ % 2 == 1;
  }
  // Compared after the stripes are set, as they are part of a line's equality. The hold's release
  // handler reads this to decide on a rebuild.
  m_held = out != fresh;
  return out;
}

// Brings model, heights, scroll and selection up to date in one pass, and returns at once if
// nothing is stale. The flag is cleared first, so a nested call does not start a second rebuild,
// and an invalidate() arriving meanwhile is kept for the next one.
void PortsTableView::ensureCurrent() {
  if (!m_dirty) return;
  m_dirty = false;
  m_byPidShape = m_store.byPidShapeGeneration();
  m_rows = m_store.visiblePorts();
  dropHiddenSelection();
  // Must be read before heldLines(), which clears m_userChange.
  const std::optional<int> held = m_userChange ? std::nullopt : m_hold->heldRow();
  const bool holding = held.has_value();
  QList<Line> fresh = buildLines(m_rows);
  // Collected before the held order is applied, so that folding all groups works on those that
  // exist now. Groups of one have no header and are not included.
  m_groupKeys.clear();
  for (const Line& line : fresh)
    if (line.kind == Line::Kind::header) m_groupKeys.append(line.group->key);
  fresh = heldLines(fresh, held);

  // Keep what the user looks at where it is.
  QScrollBar* bar = m_grid->verticalScrollBar();
  const int viewportHeight = m_grid->viewport()->height();
  QList<ScrollAnchor::Line> shown;
  std::optional<ScrollAnchor::Line> selectedLine;
  // Positions are taken while the model still has the old lines; after apply() they would be lost.
  if (m_model->rowCount() > 0) {
    const int selected = m_store.portSelection() ? m_model->row(*m_store.portSelection()) : -1;
    const int first = std::max(0, m_grid->rowAt(0));
    // rowAt() gives -1 below the last row. If the rows end at 220 in a viewport of 400, the lookup
    // at 399 fails and the last row is used.
    const int last = m_grid->rowAt(viewportHeight - 1) < 0 ? m_model->rowCount() - 1 : m_grid->rowAt(viewportHeight - 1);
    for (int row = first; row <= last; ++row) {
      const ScrollAnchor::Line line{m_model->line(row).id(), m_grid->rowViewportPosition(row), m_grid->rowHeight(row)};
      // The selected line counts only if it is wholly in view; a row cut off at an edge is treated
      // like any other.
      if (row == selected && line.y >= 0 && line.y + line.height <= viewportHeight) selectedLine = line;
      shown.append(line);
    }
  }
  // A change of sort, grouping or filter counts as a reorder. The search text is not part of this,
  // so typing a search is captured as a refresh.
  const ScrollOrder order{m_store.portSortOrder(), m_store.groupMode(), m_store.portFilter()};
  const ScrollAnchor anchor = ScrollAnchor::capture(
      bar->value(), viewportHeight, shown, selectedLine,
      order == m_order ? ScrollAnchor::Change::refresh : ScrollAnchor::Change::reorder);
  m_order = order;

  const int scrolledBefore = bar->value();
  // The order matters: the new lines need their heights, and the layout has to be done before the
  // scroll bar knows its new maximum. Setting the value earlier would clamp it to the old range.
  m_model->apply(fresh);
  fitHeights();
  m_grid->layoutNow();

  // Under the pointer the lines above the held one stay, and so does the scroll.
  if (holding)
    bar->setValue(std::min(scrolledBefore, bar->maximum()));
  else
    bar->setValue(anchor.restore(
      [this](const QString& id) -> std::optional<int> {
        // A line that has left the table has no position to restore to.
        const int row = m_model->row(id);
        if (row < 0) return std::nullopt;
        return m_grid->verticalHeader()->sectionPosition(row);
      },
      bar->maximum()));
  // The rows may have new numbers now, so the selected id is looked up again.
  syncSelection();

  if (m_rows.isEmpty()) updateEmptyState();
  m_stack->setCurrentIndex(m_rows.isEmpty() ? 1 : 0);
  m_grid->viewport()->update();
}

// The third argument says whether there are any ports at all, which tells a list emptied by search
// or filter from one with nothing in it.
void PortsTableView::updateEmptyState() {
  SearchMiss::show(*m_empty, m_store, !m_store.ports().isEmpty(),
                   {QStringLiteral("network.slash"), QStringLiteral("No Ports"), QStringLiteral("ports"),
                    rootCaveat().value_or(QString())});
}

// Only sections whose height differs are resized, which spares the header needless work on a
// refresh that keeps the kinds of lines in place.
void PortsTableView::fitHeights() {
  QHeaderView* rows = m_grid->verticalHeader();
  for (int i = 0; i < m_model->rowCount(); ++i) {
    const int height = m_delegate->lineHeight(m_model->line(i));
    if (rows->sectionSize(i) != height) rows->resizeSection(i, height);
  }
}

// The column fills the viewport but never goes below the table's minimum. With a minimum of 900
// and a viewport of 700 it stays at 900, and the remaining 200 pixels are scrolled to.
void PortsTableView::fitWidth() {
  const int width = std::max(PortColumn::tableMinWidth(), m_grid->viewport()->width());
  if (m_grid->horizontalHeader()->sectionSize(0) != width) m_grid->horizontalHeader()->resizeSection(0, width);
  m_header->setOffset(-m_grid->horizontalScrollBar()->value());
}

// Copies the store's selection into the grid, never the other way. A selected socket in a folded
// group has no row, so the grid shows no selection while the store keeps it.
void PortsTableView::syncSelection() {
  QItemSelectionModel* selection = m_grid->selectionModel();
  const int row = m_store.portSelection() ? m_model->row(*m_store.portSelection()) : -1;
  if (row >= 0 && m_model->line(row).isPort())
    selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  else
    selection->clearSelection();
}

// The rectangle is in the grid's viewport coordinates, and empty for an id that has no line.
QRect PortsTableView::lineRect(const QString& id) {
  ensureCurrent();
  const int row = m_model->row(id);
  return row < 0 ? QRect() : m_grid->visualRect(m_model->index(row, 0));
}

// ---------------------------------------------------------------------------------------------
// Sorting

void PortsTableView::toggleSort(const PortColumn& column) {
  // Nothing is redrawn here: the store's signal marks the lines stale and repaints the header.
  m_store.setPortSortOrder(ColumnSort::toggled(m_store.portSortOrder(), column));
}

bool PortsTableView::isSorted(const PortColumn& column) const {
  return ColumnSort::isSorted(m_store.portSortOrder(), column.keyPath);
}

bool PortsTableView::ascending() const { return ColumnSort::ascending(m_store.portSortOrder()); }

// ---------------------------------------------------------------------------------------------
// Keyboard navigation

QStringList PortsTableView::navigationIDs() {
  // The order on screen: in the two sections every listener comes before the other sockets.
  QStringList ids;
  // Ports in folded groups have no line and are stepped over, as are held lines whose socket has
  // gone.
  for (const Line& line : lines())
    if (line.isPort() && !m_gone.contains(line.id())) ids.append(line.entry.id());
  return ids;
}

// Scrolling belongs to the keyboard path only; a click selects a row that is already under the
// pointer.
void PortsTableView::select(const QString& id) {
  m_store.setPortSelection(id);
  scrollToId(id);
}

void PortsTableView::scrollToId(const QString& id) {
  // A group opened just before has its rows only after the rebuild, so the lookup has to wait for
  // it.
  ensureCurrent();
  const int row = m_model->row(id);
  if (row >= 0) m_grid->scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
}

void PortsTableView::step(int delta) {
  const QStringList ids = navigationIDs();
  const std::optional<QString>& selection = m_store.portSelection();
  // A selection with no line on screen, say in a folded group, counts as no current position.
  const qsizetype at = selection ? ids.indexOf(*selection) : -1;
  const std::optional<int> current = at < 0 ? std::nullopt : std::optional<int>(int(at));
  if (const std::optional<int> target = ListKeys::stepTarget(int(ids.size()), current, delta)) select(ids.at(*target));
}

void PortsTableView::jump(bool toFirst) {
  const QStringList ids = navigationIDs();
  if (const std::optional<int> target = ListKeys::jumpTarget(int(ids.size()), toFirst)) select(ids.at(*target));
}

// Searches the rows and not the lines, so a socket inside a folded group still gives its key. That
// is what lets the right arrow reopen a group just folded with the left one.
std::optional<QString> PortsTableView::selectedGroupKey() {
  if (m_store.groupMode() == GroupMode::none || !m_store.portSelection()) return std::nullopt;
  for (const PortEntry& row : rows())
    if (row.id() == *m_store.portSelection()) return m_store.portGroupKey(row);
  return std::nullopt;
}

// The port stays selected in the store while its row is hidden. A group already folded is left
// alone.
void PortsTableView::collapseSelection() {
  const std::optional<QString> key = selectedGroupKey();
  if (!key || !m_store.isGroupExpanded(*key)) return;
  QSet<QString> expanded = m_store.expandedGroups();
  expanded.remove(*key);
  m_store.setExpandedGroups(expanded);
}

void PortsTableView::expandSelection() {
  const std::optional<QString> key = selectedGroupKey();
  if (!key || m_store.isGroupExpanded(*key)) return;
  QSet<QString> expanded = m_store.expandedGroups();
  expanded.insert(*key);
  m_store.setExpandedGroups(expanded);
  // The selected row may have come back outside the viewport.
  if (m_store.portSelection()) scrollToId(*m_store.portSelection());
}

void PortsTableView::keyPressEvent(QKeyEvent* event) {
  switch (ListKeys::move(*event)) {
    case ListKeys::Move::up: step(-1); break;
    case ListKeys::Move::down: step(+1); break;
    case ListKeys::Move::first: jump(true); break;
    case ListKeys::Move::last: jump(false); break;
    case ListKeys::Move::left: collapseSelection(); break;
    case ListKeys::Move::right: expandSelection(); break;
    case ListKeys::Move::none:
      // Paging moves the view by a page and leaves the selection where it is.
      if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        QScrollBar* bar = m_grid->verticalScrollBar();
        bar->setValue(bar->value() + (event->key() == Qt::Key_PageUp ? -1 : 1) * bar->pageStep());
        break;
      }
      // Keys not used here go to the base class and must skip the accept() below, so that parents
      // can still handle them.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Clicks

void PortsTableView::handlePress(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = m_grid->indexAt(event->position().toPoint());
  if (!index.isValid()) return;
  const Line& line = m_model->line(index.row());
  // A line held in place whose socket or group has gone since selects nothing.
  if (m_gone.contains(line.id())) return;
  if (line.isPort()) {
    m_store.setPortSelection(line.entry.id());
    return;
  }
  if (line.kind != Line::Kind::header) return;
  // A copy, since the store's signals may lead to the lines being replaced while the key is still
  // needed.
  const QString key = line.group->key;
  const bool expanded = m_store.isGroupExpanded(key);
  // Alt-click folds every group; many window managers take Alt-click, so Shift-click does too.
  if (event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)) {
    // All groups take the new state of the clicked one: a click on an open group folds them all.
    m_store.setAllGroups(m_groupKeys, !expanded);
  } else {
    // Set before the store is told, because the handler of expandedGroupsChanged reads it to
    // decide whether the row under the pointer is held.
    m_pointerGroup = key;
    m_store.setGroup(key, !expanded);
    // With no rebuild pending, heldLines() would not use up the mark, and it would wrongly apply
    // to a later change.
    if (!m_dirty) m_pointerGroup.reset();  // nothing changed
  }
}

void PortsTableView::handleContextMenu(QContextMenuEvent* event) {
  const QModelIndex index = m_grid->indexAt(event->pos());
  if (!index.isValid()) return;
  const Line& line = m_model->line(index.row());
  if (!line.isPort() || m_gone.contains(line.id())) return;
  // The menu needs the owning process; if the store does not list that pid, no menu opens. The
  // selection is not touched.
  const auto owner = m_store.byPid().constFind(line.entry.pid);
  if (owner == m_store.byPid().cend()) return;
  ProcessActionsMenu menu(m_store, *owner, this);
  menu.exec(event->globalPos());
}

// Only the exposure symbol of a port bound to a non-loopback address has a tooltip. Elsewhere an
// open one is hidden, and true is still returned so that the table's default tooltip handling does
// not run.
bool PortsTableView::handleToolTip(QHelpEvent* event) {
  const QModelIndex index = m_grid->indexAt(event->pos());
  if (index.isValid()) {
    const Line& line = m_model->line(index.row());
    if (line.isPort() && !isLoopback(line.entry.localAddress) &&
        PortRowDelegate::exposureSymbolRect(m_grid->visualRect(index)).contains(event->pos())) {
      QToolTip::showText(event->globalPos(), plainToolTip(PortRow::exposureToolTip()), m_grid->viewport());
      return true;
    }
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}
