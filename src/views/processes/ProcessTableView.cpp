#include "views/processes/ProcessTableView.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "models/SearchQuery.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/ColumnSort.h"
#include "views/kit/Fonts.h"
#include "views/kit/HeldOrder.h"
#include "views/kit/OwnedItemView.h"
#include "views/kit/PointerHold.h"
#include "views/kit/ProcessActionsMenu.h"
#include "views/kit/ScrollAnchor.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/processes/ProcessRow.h"
#include "views/processes/ProcessRowDelegate.h"
#include "views/processes/ProcessTableHeader.h"
#include "views/processes/ProcessTableModel.h"

// The rows: a table view whose keys, clicks and menus go to the owner, so that selection and
// expansion are always written to the store and never kept by the view itself.
class ProcessTableView::Grid : public OwnedItemView<QTableView, ProcessTableView> {
 public:
  explicit Grid(ProcessTableView& owner) : OwnedItemView(owner, &owner) {}

  // Lays out the rows without repainting every line: sorted by CPU, the order moves on most
  // refreshes, and processes come and go below, while most lines still show what they showed.
  void layoutKeepingPaint() {
    m_keepPaint = true;
    layoutNow();
    m_keepPaint = false;
  }
  // Whether `rows` lines are taller than the viewport could ever be (the grid itself, frame and
  // scroll bars included): the scroll page and step, the headers and the viewport are then the
  // same for any such number, and only the scroll range differs, which the owner sets.
  bool overfills(qsizetype rows) const { return rows * ProcessColumn::kRowHeight > height(); }
  // The same rows in another order, or another number of rows that overfill the viewport before
  // and after, need neither new geometry nor a repaint of every line.
  void doItemsLayout() override {
    if (!m_keepPaint) {
      QTableView::doItemsLayout();
      return;
    }
    // What the table's own layout does beside its geometry: the row header, held still while
    // rows were removed, follows the scroll again.
    if (!verticalHeader()->updatesEnabled()) verticalHeader()->setUpdatesEnabled(true);
    verticalHeader()->setOffset(verticalScrollBar()->value());
  }
  // The visible rows, first to last; empty when there are none.
  std::pair<int, int> shownRows() const {
    const int count = model() ? model()->rowCount() : 0;
    if (count == 0) return {0, -1};
    const int height = ProcessColumn::kRowHeight;
    const int offset = verticalOffset();
    const int first = std::clamp(offset / height, 0, count - 1);
    const int last = std::clamp((offset + std::max(1, viewport()->height()) - 1) / height, first, count - 1);
    return {first, last};
  }
  // Every line has the same height; asking the header costs a walk of its sections after a layout.
  void repaintCell(int row, int column) {
    const int height = ProcessColumn::kRowHeight;
    viewport()->update(columnViewportPosition(column), row * height - verticalOffset(), columnWidth(column), height);
  }

 protected:
  // Whole lines, each handed to the delegate once, rather than a style option and a delegate
  // call per cell: a refresh repaints most lines.
  void paintEvent(QPaintEvent* event) override {
    const int count = model() ? model()->rowCount() : 0;
    const int columns = model() ? model()->columnCount() : 0;
    QPainter painter(viewport());
    const QColor base = viewport()->palette().color(viewport()->backgroundRole());
    if (count == 0 || columns == 0) {
      painter.fillRect(event->rect(), base);
      return;
    }
    const int height = ProcessColumn::kRowHeight;
    const int offset = verticalOffset();
    const QRect bounds = event->rect();
    const int first = std::max(0, (bounds.top() + offset) / height);
    const int last = std::min(count - 1, (bounds.bottom() + offset) / height);
    // The viewport paints its own background: each line fills its cells, and only what no cell
    // covers (below the last line, beside the last column) is filled here, so no pixel is filled twice.
    QRegion uncovered = event->region();
    QList<QRectF> sections(columns);
    for (int row = first; row <= last; ++row) {
      const int top = row * height - offset;
      if (!event->region().intersects(QRect(0, top, viewport()->width(), height))) continue;
      // Only the cells the region touches: a clock tick repaints one cell of a line.
      for (int column = 0; column < columns; ++column) {
        const QRect section(columnViewportPosition(column), top, columnWidth(column), height);
        const bool shown = !isColumnHidden(column) && event->region().intersects(section);
        sections[column] = shown ? QRectF(section) : QRectF();
        if (shown) uncovered -= section;
      }
      m_owner.m_delegate->paintRow(painter, row, sections, base);
    }
    for (const QRect& rest : uncovered) painter.fillRect(rest, base);
    if (!m_owner.m_gone.isEmpty())
      for (int row = first; row <= last; ++row)
        if (m_owner.m_gone.contains(m_owner.m_model->item(row).id()))
          HeldOrder::veil(painter, QRect(0, row * height - offset, viewport()->width(), height), base);
  }
  // Lines changed in place are repainted by their owner, cell by cell, after each refresh; the
  // view's own answer repaints them whole.
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override {
    if (QAccessible::isActive()) QTableView::dataChanged(topLeft, bottomRight, roles);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (m_owner.handleKey(event)) return;
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
      QScrollBar* bar = verticalScrollBar();
      bar->setValue(bar->value() + (event->key() == Qt::Key_PageUp ? -1 : 1) * bar->pageStep());
      return;
    }
    event->ignore();
  }
  void mousePressEvent(QMouseEvent* event) override {
    setFocus(Qt::MouseFocusReason);
    m_owner.handlePress(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    m_owner.fitColumns();
  }

 private:
  bool m_keepPaint = false;
};

namespace {

// The grid's own headers are never shown (ProcessTableHeader is): after a model change they lay
// out their sections, not their widgets.
class HiddenHeader : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;
  void doItemsLayout() override {
    if (isVisible())
      QHeaderView::doItemsLayout();
    else
      initializeSections();
  }
};

// Stands in the search empty state's place until the real one is set: the empty area of the
// Processes view with a search glyph.
class EmptyStatePlaceholder : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Theme::bgApp());
    const int side = Symbols::boxSize(28);
    Symbols::paint(p, QRectF((width() - side) / 2.0, height() / 3.0 - side / 2.0, side, side),
                   QStringLiteral("magnifyingglass"), Theme::textTertiary(), 28);
  }
};

}  // namespace

ProcessTableView::ProcessTableView(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgApp());
  palette.setColor(QPalette::Base, Theme::bgApp());
  setPalette(palette);

  m_model = new ProcessTableModel(m_store, this);
  m_grid = new Grid(*this);
  m_grid->setHorizontalHeader(new HiddenHeader(Qt::Horizontal, m_grid));
  m_grid->setVerticalHeader(new HiddenHeader(Qt::Vertical, m_grid));
  m_grid->setModel(m_model);
  m_delegate = new ProcessRowDelegate(m_store, *m_model, this);
  m_grid->setItemDelegate(m_delegate);
  m_grid->setFrameShape(QFrame::NoFrame);
  m_grid->setShowGrid(false);
  m_grid->setWordWrap(false);
  m_grid->setCornerButtonEnabled(false);
  m_grid->setTabKeyNavigation(false);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_grid->setFocusPolicy(Qt::StrongFocus);
  m_grid->setMouseTracking(false);
  m_grid->verticalHeader()->hide();
  m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_grid->verticalHeader()->setMinimumSectionSize(ProcessColumn::kRowHeight);
  m_grid->verticalHeader()->setDefaultSectionSize(ProcessColumn::kRowHeight);
  m_grid->horizontalHeader()->hide();
  m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_grid->horizontalHeader()->setMinimumSectionSize(1);
  for (int i = 0; i < ProcessColumn::all().size(); ++i)
    m_grid->horizontalHeader()->resizeSection(i, ProcessColumn::sectionWidth(i));
  m_grid->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  m_grid->viewport()->setPalette(palette);

  m_header = new ProcessTableHeader(*this, this);

  auto* warningSlot = new QWidget(this);
  m_warningHost = new QVBoxLayout(warningSlot);
  m_warningHost->setContentsMargins(0, 0, 0, 0);
  m_warningHost->setSpacing(0);
  auto* emptySlot = new QWidget(this);
  m_emptyHost = new QVBoxLayout(emptySlot);
  m_emptyHost->setContentsMargins(0, 0, 0, 0);
  m_emptyHost->setSpacing(0);

  m_stack = new QStackedWidget(this);
  m_stack->addWidget(m_grid);
  m_stack->addWidget(emptySlot);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_header);
  layout->addWidget(warningSlot);
  layout->addWidget(m_stack, 1);

  // The query warning has no placeholder: it takes no room until one is set.
  setSearchEmptyState(new EmptyStatePlaceholder);
  setFocusProxy(m_grid);

  connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, m_header, qOverload<>(&QWidget::update));
  // A refresh's new order waits while it would move the row an aiming pointer is on; what the user
  // changed shows at once. A group the pointer folds or unfolds opens below its header.
  m_hold = new PointerHold(*m_grid, [this] { return m_store.steadyMs(); });
  connect(m_hold, &PointerHold::released, this, [this] {
    if (m_held) invalidate(false);
  });
  const auto stale = [this] { invalidate(); };
  const auto refreshed = [this] { invalidate(false); };
  connect(&m_store, &ProcessListViewModel::processesChanged, this, refreshed);
  connect(&m_store, &ProcessListViewModel::portsChanged, this, refreshed);
  connect(&m_store, &ProcessListViewModel::sortOrderChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::searchTextChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::onlyMineChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::onlyListeningChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::groupModeChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::expandedGroupsChanged, this, [this] { invalidate(!m_pointerGroup); });
  connect(&m_store, &ProcessListViewModel::sortOrderChanged, m_header, qOverload<>(&QWidget::update));
  connect(&m_store, &ProcessListViewModel::selectionChanged, this, [this] {
    syncSelection();
    m_grid->viewport()->update();
  });
  connect(&m_store, &ProcessListViewModel::lastRefreshChanged, this, [this] { repaintUptimes(); });
  invalidate();
}

ProcessTableView::~ProcessTableView() {
  // The hold watches the rows' viewport, which tells it of a leave while the children go:
  // by then this view is half gone.
  delete m_hold;
}

QTableView* ProcessTableView::tableView() const { return m_grid; }

void ProcessTableView::setSlot(QVBoxLayout* host, QWidget*& current, QWidget* widget) {
  if (current) {
    host->removeWidget(current);
    current->deleteLater();
  }
  current = widget;
  if (widget) host->addWidget(widget);
  host->parentWidget()->setVisible(host->count() > 0);
}

void ProcessTableView::setQueryWarning(QWidget* widget) { setSlot(m_warningHost, m_queryWarning, widget); }

void ProcessTableView::setSearchEmptyState(QWidget* widget) {
  setSlot(m_emptyHost, m_searchEmptyState, widget);
  // The empty page stays a page of the stack even when its slot is empty, shown while it is the
  // stack's page and only then: shown beneath the table, it would work out its diagnosis on
  // every refresh for no one.
  QWidget* page = m_emptyHost->parentWidget();
  page->setVisible(m_stack->currentWidget() == page);
}

void ProcessTableView::invalidate(bool byUser) {
  m_userChange = m_userChange || byUser;
  m_dirty = true;
  // Only the shown table works its rows out; another view's turn leaves them stale.
  m_refresh.schedule();
}

void ProcessTableView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ensureCurrent();
  fitColumns();
  // Shown means focused, so the arrow keys work at once.
  if (m_stack->currentWidget() == m_grid) m_grid->setFocus(Qt::OtherFocusReason);
}

const QList<ProcessEntry>& ProcessTableView::rows() {
  ensureCurrent();
  return m_rows;
}

const QList<ProcessTableView::Item>& ProcessTableView::items() {
  ensureCurrent();
  return m_model->items();
}

bool ProcessTableView::showsEmptyState() {
  ensureCurrent();
  if (!m_rows.isEmpty() || m_store.processes().isEmpty()) return false;
  return !SearchQuery::trimmedHorizontally(m_store.searchText()).isEmpty() || m_store.onlyMine() ||
         m_store.onlyListening();
}

QList<ProcessTableView::Item> ProcessTableView::items(const QList<ProcessEntry>& rows,
                                                      const std::optional<QList<ProcessGroup>>& groups,
                                                      const std::function<bool(const QString&)>& isExpanded) {
  QList<Item> out;
  if (!groups) {
    out.reserve(rows.size());
    for (const ProcessEntry& row : rows) out.append(Item::single(row));
    return out;
  }
  for (const ProcessGroup& group : *groups) {
    if (group.members.size() == 1) {
      out.append(Item::single(group.members.first()));
      continue;
    }
    out.append(Item::header(group));
    if (isExpanded(group.key))
      for (const ProcessEntry& member : group.members) out.append(Item::child(member));
  }
  return out;
}

void ProcessTableView::dropHiddenSelection() {
  // The inspector follows what the table shows: a listed process that the search or a filter
  // hides is no longer selected. An exited one keeps its selection (the inspector says so).
  const std::optional<ProcessEntry> selected = m_store.selectedEntry();
  if (!selected) return;
  for (const ProcessEntry& row : m_rows)
    if (row.pid == selected->pid) return;
  // After this update, not inside it.
  QMetaObject::invokeMethod(this, [this, pid = selected->pid] {
    if (m_store.selection() == pid) m_store.setSelection(std::nullopt);
  }, Qt::QueuedConnection);
}

QList<ProcessTableView::Item> ProcessTableView::heldItems(const QList<Item>& fresh, std::optional<int> held) {
  m_userChange = false;
  const std::optional<QString> folded = std::exchange(m_pointerGroup, std::nullopt);
  m_held = false;
  m_gone.clear();
  const QList<Item>& shown = m_model->items();
  const auto height = [](const Item&) { return ProcessColumn::kRowHeight; };
  if (!held || !HeldOrder::moves<Item>(shown, fresh, *held, height)) return fresh;
  QList<Item> out = HeldOrder::arrange<Item>(shown, fresh, *held, [this, &folded](const Item& item) {
    // The members of the group the pointer folded go; a process that exited stays while the
    // pointer holds, and is not taken for a live one (see handlePress).
    return folded && item.kind == Item::Kind::child && m_store.groupKey(item.entry) == *folded;
  });
  QSet<QString> ids;
  for (const Item& item : fresh) ids.insert(item.id());
  for (const Item& item : out)
    if (!ids.contains(item.id())) m_gone.insert(item.id());
  m_held = out != fresh;
  return out;
}

void ProcessTableView::ensureCurrent() {
  if (!m_dirty) return;
  m_dirty = false;
  m_rows = m_store.visibleProcesses();
  dropHiddenSelection();
  std::optional<QList<ProcessGroup>> groups;
  if (m_store.groupMode() != GroupMode::none) groups = m_store.groups(m_rows);
  const std::optional<int> held = m_userChange ? std::nullopt : m_hold->heldRow();
  const bool holding = held.has_value();
  const QSet<QString> goneBefore = m_gone;
  const QList<Item> flat =
      heldItems(items(m_rows, groups, [this](const QString& key) { return m_store.isGroupExpanded(key); }), held);
  QStringList keys;
  if (groups)
    for (const ProcessGroup& group : *groups)
      if (group.members.size() > 1) keys.append(group.key);

  // Keep what the user looks at where it is.
  QScrollBar* bar = m_grid->verticalScrollBar();
  const int rowHeight = ProcessColumn::kRowHeight;
  const int viewportHeight = m_grid->viewport()->height();
  QList<ScrollAnchor::Line> shown;
  std::optional<ScrollAnchor::Line> selectedLine;
  {
    const auto [first, last] = m_grid->shownRows();
    const int selected =
        m_store.selection() ? m_model->row(QLatin1Char('p') + QString::number(*m_store.selection())) : -1;
    for (int row = first; row <= last; ++row) {
      const ScrollAnchor::Line line{m_model->item(row).id(), row * rowHeight - bar->value(), rowHeight};
      // Only a line wholly in view counts as looked at.
      if (row == selected && line.y >= 0 && line.y + rowHeight <= viewportHeight) selectedLine = line;
      shown.append(line);
    }
  }
  const ScrollOrder order{m_store.sortOrder(), m_store.groupMode()};
  const ScrollAnchor anchor = ScrollAnchor::capture(
      bar->value(), viewportHeight, shown, selectedLine, order == m_order ? ScrollAnchor::Change::refresh : ScrollAnchor::Change::reorder);
  m_order = order;

  const qsizetype rowsBefore = m_model->rowCount();
  const int scrolledBefore = bar->value();
  QList<Item> shownBefore;
  const auto [firstShown, lastShown] = m_grid->shownRows();
  for (int row = firstShown; row <= lastShown; ++row) shownBefore.append(m_model->item(row));

  const bool reshaped = m_model->apply(flat, keys);
  // Processes that come and go while the rows overfill the viewport change no geometry.
  const bool sameGeometry = reshaped && (m_model->rowCount() == rowsBefore ||
                                         (m_grid->overfills(rowsBefore) && m_grid->overfills(m_model->rowCount())));
  if (sameGeometry)
    m_grid->layoutKeepingPaint();
  else
    m_grid->layoutNow();

  const int maximum = std::max(0, int(flat.size()) * rowHeight - viewportHeight);
  bar->setRange(0, maximum);
  // Under the pointer the rows above the held one stay, and so does the scroll.
  if (holding)
    bar->setValue(std::min(scrolledBefore, maximum));
  else
    bar->setValue(anchor.restore(
      [this, rowHeight](const QString& id) -> std::optional<int> {
        const int row = m_model->row(id);
        if (row < 0) return std::nullopt;
        return row * rowHeight;
      },
      maximum));
  syncSelection();

  const bool empty = showsEmptyState();
  const bool hadFocus = m_grid->hasFocus();
  m_stack->setCurrentIndex(empty ? 1 : 0);
  if (!empty && hadFocus) m_grid->setFocus(Qt::OtherFocusReason);
  // A new geometry or a scroll repaints the whole grid. Otherwise the same lines show, and only
  // their cells that now show something else repaint: sorted by CPU, a refresh moves a few rows
  // and a few figures, and the processes that come and go are mostly below the view.
  if ((reshaped && !sameGeometry) || bar->value() != scrolledBefore || m_gone != goneBefore ||
      m_grid->shownRows() != std::pair(firstShown, lastShown)) {
    m_grid->viewport()->update();
  } else {
    const int columns = m_model->columnCount();
    for (int row = firstShown; row <= lastShown && row < m_model->rowCount(); ++row) {
      const Item& before = shownBefore[row - firstShown];
      const Item& now = m_model->item(row);
      if (before == now) continue;
      for (int column = 0; column < columns; ++column)
        if (!m_delegate->looksTheSame(before, now, column)) m_grid->repaintCell(row, column);
    }
  }
  repaintUptimes();
  Q_EMIT rowsChanged(int(m_rows.size()));
}

void ProcessTableView::repaintUptimes() {
  const QDateTime now = m_store.lastRefresh();
  if (now == m_uptimesAt) return;
  const QDateTime before = std::exchange(m_uptimesAt, now);
  if (!before.isValid()) {
    m_grid->viewport()->update();
    return;
  }
  // Most processes are older than an hour, and their uptime text moves once a minute at most.
  const auto [first, end] = m_grid->shownRows();
  static const int column = [] {
    const QList<ProcessColumn>& all = ProcessColumn::all();
    for (int i = 0; i < all.size(); ++i)
      if (all[i].keyPath == ProcessSortKey::startTime) return i;
    return -1;
  }();
  for (int row = first; row <= end && row < m_model->rowCount(); ++row) {
    const ProcessTableItem& item = m_model->item(row);
    const ProcessEntry& entry = item.isProcess() ? item.entry : item.group->aggregate;
    if (ProcessRow::uptimeText(entry, now) != ProcessRow::uptimeText(entry, before))
      m_grid->repaintCell(row, column);
  }
}

void ProcessTableView::syncSelection() {
  QItemSelectionModel* selection = m_grid->selectionModel();
  // A pid another process has taken since is not the selected process.
  const std::optional<ProcessEntry> selected = m_store.selectedEntry();
  const int row = selected ? m_model->row(QLatin1Char('p') + QString::number(selected->pid)) : -1;
  if (row >= 0) {
    selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    selection->clearSelection();
  }
}

void ProcessTableView::fitColumns() {
  const QList<int> sections = ProcessColumn::fittedSections(
      m_grid->viewport()->width(), QFontMetricsF(m_header->font()), QFontMetricsF(Fonts::system(12.5)));
  for (int i = 0; i < sections.size(); ++i) {
    m_grid->setColumnHidden(i, sections[i] == 0);
    if (sections[i] > 0) m_grid->horizontalHeader()->resizeSection(i, sections[i]);
  }
  m_header->update();
}

// ---------------------------------------------------------------------------------------------
// Sorting

void ProcessTableView::toggleSort(const ProcessColumn& column) {
  m_store.setSortOrder(ColumnSort::toggled(m_store.sortOrder(), column));
}

bool ProcessTableView::isSorted(const ProcessColumn& column) const {
  return ColumnSort::isSorted(m_store.sortOrder(), column.keyPath);
}

bool ProcessTableView::ascending() const { return ColumnSort::ascending(m_store.sortOrder()); }

// ---------------------------------------------------------------------------------------------
// Keyboard navigation

std::optional<int> ProcessTableView::currentIndex() {
  const QList<Item>& list = items();
  const std::optional<qint32> pid = m_store.selection();
  if (!pid) return std::nullopt;
  for (int i = 0; i < list.size(); ++i)
    if (list[i].isProcess() && list[i].entry.pid == *pid) return i;
  const auto it = m_store.byPid().constFind(*pid);
  if (it == m_store.byPid().cend()) return std::nullopt;
  const QString key = m_store.groupKey(*it);
  for (int i = 0; i < list.size(); ++i)
    if (list[i].kind == Item::Kind::header && list[i].group->key == key) return i;
  return std::nullopt;
}

std::optional<QString> ProcessTableView::groupKey() {
  const QList<Item>& list = items();
  const std::optional<qint32> pid = m_store.selection();
  if (!pid) return std::nullopt;
  const auto it = m_store.byPid().constFind(*pid);
  if (it == m_store.byPid().cend()) return std::nullopt;
  const QString key = m_store.groupKey(*it);
  for (const Item& item : list)
    if (item.kind == Item::Kind::header && item.group->key == key) return key;
  return std::nullopt;
}

void ProcessTableView::step(int by) {
  const std::optional<int> current = currentIndex();
  if (!current) {
    jump(by > 0);
    return;
  }
  const QList<Item>& list = items();
  for (int i = *current + by; i >= 0 && i < list.size(); i += by) {
    if (list[i].isProcess()) {
      select(list[i].entry.pid);
      return;
    }
  }
}

void ProcessTableView::jump(bool toFirst) {
  const QList<Item>& list = items();
  if (toFirst) {
    for (const Item& item : list)
      if (item.isProcess()) return select(item.entry.pid);
  } else {
    for (auto it = list.crbegin(); it != list.crend(); ++it)
      if (it->isProcess()) return select(it->entry.pid);
  }
}

void ProcessTableView::select(qint32 pid) {
  m_store.setSelection(pid);
  scrollToId(QLatin1Char('p') + QString::number(pid));
}

void ProcessTableView::scrollToId(const QString& id) {
  ensureCurrent();
  const int row = m_model->row(id);
  if (row >= 0) m_grid->scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
}

void ProcessTableView::collapseSelection() {
  const std::optional<QString> key = groupKey();
  if (key && m_store.isGroupExpanded(*key)) {
    QSet<QString> expanded = m_store.expandedGroups();
    expanded.remove(*key);
    m_store.setExpandedGroups(expanded);
  }
}

void ProcessTableView::expandSelection() {
  const std::optional<QString> key = groupKey();
  if (!key || m_store.isGroupExpanded(*key)) return;
  QSet<QString> expanded = m_store.expandedGroups();
  expanded.insert(*key);
  m_store.setExpandedGroups(expanded);
  if (const std::optional<qint32> pid = m_store.selection()) scrollToId(QLatin1Char('p') + QString::number(*pid));
}

bool ProcessTableView::isFocused() const { return m_grid->hasFocus(); }

bool ProcessTableView::handleKey(QKeyEvent* event) {
  const bool command = event->modifiers().testFlag(Qt::ControlModifier);
  switch (event->key()) {
    case Qt::Key_Up:
      if (command) jump(true);
      else step(-1);
      return true;
    case Qt::Key_Down:
      if (command) jump(false);
      else step(+1);
      return true;
    case Qt::Key_Left: collapseSelection(); return true;
    case Qt::Key_Right: expandSelection(); return true;
    case Qt::Key_Home: jump(true); return true;
    case Qt::Key_End: jump(false); return true;
    default: return false;
  }
}

void ProcessTableView::handlePress(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = m_grid->indexAt(event->position().toPoint());
  if (!index.isValid()) return;
  const Item& item = m_model->item(index.row());
  if (item.isProcess()) {
    // The process the line shows: one that has exited since is selected as exited, never as
    // whichever process took its pid.
    m_store.setSelectedProcess(item.entry.identity());
    return;
  }
  // A group held in place that has gone since folds nothing.
  if (m_gone.contains(item.id())) return;
  const QString key = item.group->key;
  const bool expanded = m_store.isGroupExpanded(key);
  // Alt-click folds every group; many window managers take Alt-click, so Shift-click does too.
  if (event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)) {
    m_store.setAllGroups(m_model->groupKeys(), !expanded);
  } else {
    m_pointerGroup = key;
    m_store.setGroup(key, !expanded);
    if (!m_dirty) m_pointerGroup.reset();  // nothing changed
  }
}

void ProcessTableView::handleContextMenu(QContextMenuEvent* event) {
  const QModelIndex index = m_grid->indexAt(event->pos());
  if (!index.isValid()) return;
  const Item& item = m_model->item(index.row());
  // A line held under the pointer may show a process that has exited: it has no actions.
  if (!item.isProcess() || !m_store.listed(item.entry.identity())) return;
  ProcessActionsMenu menu(m_store, item.entry, this);
  menu.exec(event->globalPos());
}
