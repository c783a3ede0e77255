/*
 * Builds the triage page: a strip of figures, the severity chips, and a panel with the findings
 * list or an empty state. Store signals mark the rows dirty and schedule a refresh; ensureCurrent
 * then fetches the visible findings, hands them to the model and picks the list or the empty
 * state. Rows from a plain refresh wait while they would move the row under a held pointer. The
 * selection lives in the store: clicks and keys write it there, and its change signal brings it
 * back to the list.
 */
#include "views/triage/TriageView.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "models/Loopback.h"
#include "services/TriageRules.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/Fonts.h"
#include "views/kit/ListKeys.h"
#include "views/kit/OwnedItemView.h"
#include "views/kit/PointerHold.h"
#include "views/kit/ProcessActionsMenu.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/SearchMiss.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/triage/FindingRow.h"
#include "views/triage/SeverityChip.h"
#include "views/triage/TriageTile.h"

// The rows: a list whose clicks and menus go to the owner, so the selection is always written to
// the store and never kept by the list. It never takes the focus itself: the owner does.
class TriageView::List : public OwnedItemView<QListView, TriageView> {
 public:
  explicit List(TriageView& owner) : OwnedItemView(owner, &owner) {}
};

namespace {

QLabel* headingLabel() {
  auto* label = new QLabel(QStringLiteral("FINDINGS"));
  label->setTextFormat(Qt::PlainText);
  QFont font = Fonts::system(10.5, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Theme::textTertiary());
  label->setPalette(palette);
  return label;
}

}  // namespace

TriageView::TriageView(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgApp());
  setPalette(palette);
  // The view itself takes the keys for the list, which gets no focus further down.
  setFocusPolicy(Qt::StrongFocus);

  // 1. Tiles: the figures side by side in one divided strip. They have no actions, and four
  // framed boxes in a row, like the chips below them, read as buttons.
  auto* strip = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 10);
  auto* tiles = new QHBoxLayout(strip);
  tiles->setContentsMargins(0, 0, 0, 0);
  tiles->setSpacing(0);
  // updateTiles addresses these by position, so the order here and the indices there belong
  // together. The values start empty and are filled at the end of the constructor.
  m_tiles = {
      new TriageTile(QStringLiteral("Processes"), QStringLiteral("cpu"), QString(), QStringLiteral("running now"),
                     Theme::textPrimary()),
      new TriageTile(QStringLiteral("Unpackaged"), QStringLiteral("shield.slash"), QString(),
                     QStringLiteral("from no package"), Theme::danger()),
      new TriageTile(QStringLiteral("Exposed ports"), QStringLiteral("antenna.radiowaves.left.and.right"), QString(),
                     QStringLiteral("reachable from your network"), Theme::warn()),
      new TriageTile(QStringLiteral("Persistence"), QStringLiteral("gearshape.2"), QString(),
                     QStringLiteral("third-party services & autostart"), Theme::info()),
  };
  for (TriageTile* tile : std::as_const(m_tiles)) {
    // A divider goes before each tile but the first, so four tiles get three.
    if (tile != m_tiles.first()) tiles->addWidget(new Rule(Theme::stroke(), 1, Qt::Vertical));
    tiles->addWidget(tile, 1);
  }

  // 2. Heading with the chips at the trailing end.
  auto* head = new QHBoxLayout;
  head->setSpacing(14);
  head->addWidget(headingLabel(), 0, Qt::AlignVCenter);
  head->addStretch(1);
  for (Severity severity : allSeverities()) {
    auto* chip = new SeverityChip(severity);
    m_chips.insert(severity, chip);
    head->addWidget(chip, 0, Qt::AlignVCenter);
    // The click only changes the store's filter; the chip changes its look when
    // severityFilterChanged comes back through updateChips.
    connect(chip, &QAbstractButton::clicked, this, [this, severity] { m_store.toggleSeverity(severity); });
  }

  // 3. The findings panel: the rows or the empty state.
  m_model = new FindingListModel(m_store, this);
  m_list = new List(*this);
  m_list->setModel(m_model);
  // Keeps references to the store and the model, so the model has to exist first.
  m_delegate = new FindingRowDelegate(m_store, *m_model, this);
  m_list->setItemDelegate(m_delegate);
  m_list->setFrameShape(QFrame::NoFrame);
  // Holds because the delegate gives the same size for each row. Rows of different heights would
  // need this off.
  m_list->setUniformItemSizes(true);
  // Rows follow the viewport width, also when the scroll bar comes or goes.
  m_list->setResizeMode(QListView::Adjust);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setFocusPolicy(Qt::NoFocus);
  m_list->setMouseTracking(false);
  // The list and its viewport stay unpainted so that the panel's own background shows through.
  m_list->viewport()->setAutoFillBackground(false);
  m_list->setAutoFillBackground(false);
  m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));

  // Left blank here; ensureCurrent fills it in when there are no rows.
  m_empty = new ContentUnavailableView(QString(), QString(), QString());
  m_stack = new QStackedWidget;
  m_stack->addWidget(m_list);
  m_stack->addWidget(m_empty);

  auto* panel = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 10);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  panelLayout->addWidget(m_stack);
  panel->clipChildren(Theme::bgApp());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 16);
  layout->setSpacing(16);
  layout->addWidget(strip);
  layout->addLayout(head);
  layout->addWidget(panel, 1);

  // Has to follow the building of the whole page: findChildren returns the widgets that exist now,
  // and one added later would not be watched.
  for (QWidget* child : findChildren<QWidget*>()) watchClicks(child);

  // A refresh's new rows wait while they would move the row an aiming pointer is on; what the user
  // changed shows at once.
  m_hold = new PointerHold(*m_list, [this] { return m_store.steadyMs(); });
  // Rows still dirty at the release are waiting to be fetched; with none waiting there is nothing
  // to schedule.
  connect(m_hold, &PointerHold::released, this, [this] {
    if (m_dirty) m_refresh.schedule();
  });
  const auto stale = [this] { invalidate(); };
  // Passing false marks the change as a refresh, which a held pointer may delay. The muting,
  // filter and search signals below use the other one.
  const auto refreshed = [this] { invalidate(false); };
  connect(&m_store, &ProcessListViewModel::findingsChanged, this, refreshed);
  connect(&m_store, &ProcessListViewModel::mutedFindingsChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::severityFilterChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::searchTextChanged, this, stale);
  // The search matches findings through their processes too.
  connect(&m_store, &ProcessListViewModel::processesChanged, this, refreshed);
  // The counts change on every refresh; a hidden view counts when it is shown.
  const auto recount = [this] { m_tilesRefresh.schedule(); };
  // The processes feed two of the tiles, the ports and the launch items one each.
  connect(&m_store, &ProcessListViewModel::processesChanged, this, recount);
  connect(&m_store, &ProcessListViewModel::portsChanged, this, recount);
  connect(&m_store, &ProcessListViewModel::launchItemsChanged, this, recount);
  // updateChips reads the findings, the muted ones and the filter, hence these three signals.
  connect(&m_store, &ProcessListViewModel::findingsChanged, this, [this] { updateChips(); });
  connect(&m_store, &ProcessListViewModel::mutedFindingsChanged, this, [this] { updateChips(); });
  connect(&m_store, &ProcessListViewModel::severityFilterChanged, this, [this] { updateChips(); });
  // The delegate reads the selection from the store while painting, so the viewport has to be
  // repainted even where the list's own selection does not change.
  connect(&m_store, &ProcessListViewModel::findingSelectionChanged, this, [this] {
    syncSelection();
    m_list->viewport()->update();
  });
  // Ages and newness are measured to the last refresh, so a new one needs a repaint even when the
  // rows are the same.
  connect(&m_store, &ProcessListViewModel::lastRefreshChanged, m_list->viewport(), qOverload<>(&QWidget::update));

  updateTiles();
  updateChips();
  // The rows only start out dirty here; they are fetched later, at the latest when the view is
  // shown or rows() is called.
  invalidate();
}

TriageView::~TriageView() {
  // The hold watches the rows' viewport, which tells it of a leave while the children go:
  // by then this view is half gone.
  delete m_hold;
}

QListView* TriageView::listView() const { return m_list; }

void TriageView::watchClicks(QWidget* widget) {
  widget->installEventFilter(this);
  // A scroll area gets its mouse presses on the viewport, so the filter has to sit there too. The
  // viewport also turns up as a child of its own, but Qt keeps a repeated filter only once.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->installEventFilter(this);
}

bool TriageView::eventFilter(QObject* watched, QEvent* event) {
  // A click anywhere in the view gives it the focus, alongside whatever the click does.
  if (event->type() == QEvent::MouseButtonPress) setFocus(Qt::MouseFocusReason);
  return QWidget::eventFilter(watched, event);
}

// Covers presses that land on the view itself, such as its margins; the event filter sits on the
// children only.
void TriageView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

void TriageView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Brings the rows up to date as the view appears. This returns at once when nothing is dirty,
  // while the tiles are counted again each time.
  ensureCurrent();
  updateTiles();
  setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Rows

void TriageView::invalidate(bool byUser) {
  // Once set, the flag stays until the rows are taken: if the user types a search and a refresh
  // follows before that, true || false keeps the change from being held back.
  m_userChange = m_userChange || byUser;
  m_dirty = true;
  m_refresh.schedule();
}

// Looks only at the held position. With row 2 showing C, the new list A, B, C, D leaves it in
// place, but N, A, B, C puts B there and counts as a move. A list too short to have that row
// counts as well.
bool TriageView::movesHeldRow(const QList<Finding>& fresh) const {
  const std::optional<int> held = m_hold->heldRow();
  // No held row, or one past the rows now shown, leaves nothing to protect.
  if (!held || *held >= m_rows.size()) return false;
  const QString id = m_rows.at(*held).id();
  return *held >= fresh.size() || fresh.at(*held).id() != id;
}

const QList<Finding>& TriageView::rows() {
  // While a pointer holds the rows this may leave them as they were, so callers can get the older
  // list. The reference shows the new content after the next fetch.
  ensureCurrent();
  return m_rows;
}

bool TriageView::showsEmptyState() { return rows().isEmpty(); }

void TriageView::ensureCurrent() {
  if (!m_dirty) return;
  QList<Finding> fresh = m_store.visibleFindings();
  if (!m_userChange && movesHeldRow(fresh)) return;  // the hold's release asks again
  // Cleared only once the new rows are really taken. The early return above leaves both flags set,
  // and the release handler relies on m_dirty to know that rows are waiting.
  m_dirty = false;
  m_userChange = false;
  m_rows = std::move(fresh);
  m_model->apply(m_rows);
  // Comes after the model has the new rows, because the selected finding's row number is looked up
  // there.
  syncSelection();
  if (m_rows.isEmpty()) {
    const EmptyState state = emptyState(m_store);
    m_empty->setContent(state.symbol, state.title, state.description, state.colour);
    // Both branches set the action, so that the button of an earlier search miss does not stay
    // behind.
    if (state.offersClearSearch)
      m_empty->setAction(SearchMiss::clearTitle(), [this] { SearchMiss::clear(m_store); });
    else
      m_empty->setAction(QString(), {});
    m_stack->setCurrentWidget(m_empty);
  } else {
    m_stack->setCurrentWidget(m_list);
  }
  m_list->viewport()->update();
}

void TriageView::syncSelection() {
  QItemSelectionModel* selection = m_list->selectionModel();
  const std::optional<QString>& id = m_store.findingSelection();
  // A selected finding that is not among the rows clears the list's selection only. The store
  // keeps its id, so the row is selected again if a later sync finds it listed.
  const int row = id ? m_model->row(*id) : -1;
  if (row >= 0)
    selection->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
  else
    selection->clearSelection();
}

// ---------------------------------------------------------------------------------------------
// Tiles, chips and the empty state

int TriageView::unsignedCount(const QList<ProcessEntry>& processes) {
  int count = 0;
  for (const ProcessEntry& e : processes) {
    // An entry without a signature result is skipped, which differs from a result of unsigned_. Of
    // one without a result, one adhoc, one unsigned_ and one adhoc on a toolchain path, two are
    // counted.
    if (!e.signature) continue;
    if (e.signature->kind != SigningKind::adhoc && e.signature->kind != SigningKind::unsigned_) continue;
    if (!TriageRules::isToolchain(e.path)) ++count;
  }
  return count;
}

int TriageView::persistenceCount(const QList<LaunchItem>& items) {
  // What the Launch view lists while it leaves the system's own out.
  return int(std::count_if(items.cbegin(), items.cend(),
                           [](const LaunchItem& item) { return item.scope != LaunchItemScope::apple; }));
}

int TriageView::exposedCount(const QList<PortEntry>& ports) {
  int count = 0;
  for (const PortEntry& row : ports)
    if (row.isListening && !isLoopback(row.localAddress)) ++count;
  return count;
}

// Ignores the severity filter and the search, so a chip that is off still tells how many findings
// it would bring back. Muted findings are left out.
qint64 TriageView::chipCount(const ProcessListViewModel& store, Severity s) {
  qint64 count = 0;
  for (const Finding& f : store.findings())
    if (severity(f.rule) == s && !store.mutedFindings().contains(f.id())) ++count;
  return count;
}

// Explains an empty list and expects to be asked only when no finding is visible. The causes are
// tried in order: nothing unmuted, then the severity filter hiding everything, then the search.
// The filter comes before the search because clearing the search would bring nothing back while
// the filter hides every severity present.
TriageView::EmptyState TriageView::emptyState(const ProcessListViewModel& store) {
  const QList<Finding> unmuted = store.unmutedFindings();
  if (unmuted.isEmpty()) {
    // Muted findings are rules broken all the same: saying none were would contradict the tiles.
    const qint64 muted = store.findings().size();
    // With no unmuted finding left, the size of findings() is the number of muted ones: 1 gives "1
    // finding is muted" and 3 gives "3 findings are muted".
    return {QStringLiteral("Nothing to Triage"), QStringLiteral("checkmark.shield"), Theme::accent(),
            muted == 0 ? QStringLiteral("No process broke a rule.")
                       : QString::number(muted) + QStringLiteral(" finding") +
                             (muted == 1 ? QStringLiteral(" is") : QStringLiteral("s are")) +
                             QStringLiteral(" muted. Settings › Notifications lists them.")};
  }
  bool shown = false;
  for (const Finding& f : unmuted) {
    // One finding with a shown severity is enough to rule the filter out as the sole cause.
    if (store.severityFilter().contains(severity(f.rule))) {
      shown = true;
      break;
    }
  }
  if (!shown) {
    const qint64 n = unmuted.size();
    return {QStringLiteral("Hidden by Filter"), QStringLiteral("line.3.horizontal.decrease"), Theme::textTertiary(),
            QString::number(n) + QStringLiteral(" finding") + (n == 1 ? QStringLiteral(" is") : QStringLiteral("s are")) +
                QStringLiteral(" hidden by the severity filter.")};
  }
  // The closing true offers the button that clears the search; the other two states leave it out,
  // as it would not help them.
  return {SearchMiss::title(QStringLiteral("findings"), store.searchText()), QStringLiteral("magnifyingglass"),
          Theme::textTertiary(), QStringLiteral("Findings exist, but none match your search."), true};
}

void TriageView::updateTiles() {
  m_tiles[0]->setValue(QString::number(m_store.processes().size()));
  m_tiles[1]->setValue(QString::number(unsignedCount(m_store.processes())));
  m_tiles[2]->setValue(QString::number(exposedCount(m_store.ports())));
  m_tiles[3]->setValue(QString::number(persistenceCount(m_store.launchItems())));
}

void TriageView::updateChips() {
  // The constructor made a chip for each of these severities, so the lookup finds one.
  for (Severity severity : allSeverities())
    m_chips.value(severity)->setState(m_store.severityFilter().contains(severity), chipCount(m_store, severity));
}

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse

void TriageView::select(int row) {
  // The id is copied because telling the store emits signals that may replace the rows, after
  // which the row number can be stale. That is why the row is looked up again by id before
  // scrolling.
  const QString id = m_model->rowAt(row).id();
  m_store.setFindingSelection(id);
  const int at = m_model->row(id);
  // Lays out waiting changes first, so that scrollTo works with the positions of the current rows.
  m_list->layoutNow();
  if (at >= 0) m_list->scrollTo(m_model->index(at), QAbstractItemView::EnsureVisible);
}

void TriageView::step(int offset) {
  // Refers to m_rows, which the selection change may replace, so it is not read again once the
  // target is known. The step starts from the store's selection, not from the list's current row.
  const QList<Finding>& list = rows();
  if (const std::optional<int> target =
          ListKeys::stepTarget(int(list.size()), ListKeys::rowOf(list, m_store.findingSelection()), offset))
    select(*target);
}

void TriageView::jump(bool toFirst) {
  // rows() fetches waiting rows first, so the target fits the list as it stands. Without a target
  // the selection stays as it is.
  if (const std::optional<int> target = ListKeys::jumpTarget(int(rows().size()), toFirst)) select(*target);
}

void TriageView::keyPressEvent(QKeyEvent* event) {
  switch (ListKeys::move(*event)) {
    case ListKeys::Move::up: step(-1); break;
    case ListKeys::Move::down: step(+1); break;
    case ListKeys::Move::first: jump(true); break;
    case ListKeys::Move::last: jump(false); break;
    case ListKeys::Move::left:
    // Left and right do nothing but are still accepted, so they do not travel on to a parent
    // widget.
    case ListKeys::Move::right: break;
    // Returns before the accept below, so a key that moves nothing is left to the default handling
    // and can reach the parent.
    case ListKeys::Move::none: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void TriageView::handlePress(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // Another button gives the view the focus but leaves the selection alone, so opening a context
  // menu does not select the row.
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = m_list->indexAt(event->position().toPoint());
  // A click below the last row keeps the current selection.
  if (!index.isValid()) return;
  m_store.setFindingSelection(m_model->rowAt(index.row()).id());
}

QMenu* TriageView::contextMenu(const Finding& finding, QWidget* parent) {
  const std::optional<ProcessEntry> owner = m_store.findingOwner(finding);
  // With an owning process the menu begins with that process's actions; without one it holds the
  // mute action alone.
  QMenu* menu = nullptr;
  if (owner) {
    menu = new ProcessActionsMenu(m_store, *owner, parent);
    menu->addSeparator();
  } else {
    menu = new QMenu(parent);
  }
  QAction* mute = menu->addAction(Symbols::icon(QStringLiteral("bell.slash"), Theme::textPrimary(), 13),
                                  QStringLiteral("Mute Finding"));
  // Copied for the lambda: the finding is a reference into rows that a refresh can replace while
  // the menu is open.
  const QString id = finding.id();
  connect(mute, &QAction::triggered, this, [this, id] { m_store.mute(id); });
  return menu;
}

void TriageView::handleContextMenu(QContextMenuEvent* event) {
  const QModelIndex index = m_list->indexAt(event->pos());
  if (!index.isValid()) return;
  QMenu* menu = contextMenu(m_model->rowAt(index.row()), this);
  // popup returns at once and the menu lives on, so it has to delete itself on closing; otherwise
  // each right click would leave one more child on the view.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}
