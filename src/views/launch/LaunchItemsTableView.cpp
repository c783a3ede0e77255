#include "views/launch/LaunchItemsTableView.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/ColumnSort.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/FilterBar.h"
#include "views/kit/Fonts.h"
#include "views/kit/HorizontalOverflow.h"
#include "views/kit/HeldOrder.h"
#include "views/kit/ListKeys.h"
#include "views/kit/PointerHold.h"
#include "views/kit/OwnedItemView.h"
#include "views/kit/PlainText.h"
#include "views/kit/SearchMiss.h"
#include "views/kit/TextBlock.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/SortableHeader.h"
#include "views/kit/Theme.h"
#include "views/kit/ToggleChip.h"
#include "views/launch/LaunchItemActionsMenu.h"
#include "views/launch/LaunchItemRow.h"
#include "views/launch/LaunchItemRowDelegate.h"
#include "views/launch/LaunchItemsModel.h"

// The rows: a one-column table view painted by the delegate. It never takes the focus and keeps
// no selection of its own: clicks, menus and tooltips go to the owner, which writes the store.
class LaunchItemsTableView::Grid : public OwnedItemView<QTableView, LaunchItemsTableView> {
 public:
  Grid(LaunchItemsTableView& owner, QWidget* parent) : OwnedItemView(owner, parent) {}

 protected:
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      const QString tip = m_owner.toolTipAt(help->pos());
      if (tip.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), plainToolTip(tip), viewport());
      return true;
    }
    return QTableView::viewportEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    QTableView::paintEvent(event);
    HeldOrder::veilGone(*this, m_owner.m_gone, *m_owner.m_model, Theme::bgApp());
  }
};

namespace {

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

}  // namespace

LaunchItemsTableView::LaunchItemsTableView(ProcessListViewModel& model, QWidget* parent)
    : QWidget(parent), m_store(model) {
  setAutoFillBackground(true);
  setColour(this, QPalette::Window, Theme::bgApp());
  setColour(this, QPalette::Base, Theme::bgApp());
  // The table itself holds the focus; a click on any part of it that takes none lands here.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_MacShowFocusRect, false);

  // Filter bar.
  auto* bar = new FilterBar(this);
  m_chip = new ToggleChip(QStringLiteral("Show System items"), bar);
  m_chip->setSymbols(QStringLiteral("checkmark"), QStringLiteral("apple.logo"));
  m_chip->setToolTip(QStringLiteral("Include the distribution's own units from /usr/lib/systemd"));
  m_summary = new QLabel(bar);
  m_summary->setTextFormat(Qt::PlainText);
  m_summary->setFont(Fonts::system(11));
  setColour(m_summary, QPalette::WindowText, Theme::textTertiary());
  // Two lines fit the bar; a narrower table cuts the sentence after a word, whole in the tool tip.
  m_managerNote = new TextBlock(noManagerText(), Fonts::system(11), Theme::warn(), Qt::AlignLeft | Qt::AlignVCenter, 2, bar);
  showManagerNote();
  bar->row()->addWidget(m_chip);
  bar->row()->addSpacing(10);
  bar->row()->addWidget(m_managerNote, 1);
  bar->row()->addStretch(0);  // holds the count at the end while the note is hidden
  bar->row()->addWidget(m_summary);
  connect(m_chip, &ToggleChip::clicked, this, [this] {
    setFocus(Qt::MouseFocusReason);
    m_store.setShowAppleLaunchItems(!m_store.showAppleLaunchItems());
  });

  // Header and rows, scrolled sideways together below the table's minimum width.
  auto* block = new QWidget;
  QStringList titles;
  for (const LaunchColumn& column : LaunchColumn::all()) titles.append(column.title);
  SortableHeader::Source source;
  source.cellRect = [this](int column) {
    return LaunchColumn::cells(m_delegate->columnWidths(), m_header->width(), SortableHeader::kHeight,
                               LaunchColumn::kHeaderTrailing)
        .at(column);
  };
  source.isSorted = [this](int column) { return isSorted(LaunchColumn::all().at(column)); };
  source.ascending = [this] { return ascending(); };
  m_header = new SortableHeader(titles, source, block);
  connect(m_header, &SortableHeader::titleClicked, this, [this](int column) {
    setFocus(Qt::MouseFocusReason);
    toggleSort(LaunchColumn::all().at(column));
  });

  m_model = new LaunchItemsModel(this);
  m_grid = new Grid(*this, block);
  m_grid->setModel(m_model);
  m_delegate = new LaunchItemRowDelegate(m_store, *m_model, this);
  m_grid->setItemDelegate(m_delegate);
  m_grid->setFocusPolicy(Qt::NoFocus);
  m_grid->setFrameShape(QFrame::NoFrame);
  m_grid->setShowGrid(false);
  m_grid->setWordWrap(false);
  m_grid->setCornerButtonEnabled(false);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_grid->verticalHeader()->hide();
  m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_grid->verticalHeader()->setMinimumSectionSize(LaunchColumn::kRowHeight);
  m_grid->verticalHeader()->setDefaultSectionSize(LaunchColumn::kRowHeight);
  m_grid->horizontalHeader()->hide();
  m_grid->horizontalHeader()->setStretchLastSection(true);
  m_grid->viewport()->setAutoFillBackground(true);
  setColour(m_grid->viewport(), QPalette::Base, Theme::bgApp());
  setColour(m_grid->viewport(), QPalette::Window, Theme::bgApp());

  m_empty = new ContentUnavailableView(QString(), QString(), QString(), block);
  m_stack = new QStackedWidget(block);
  m_stack->addWidget(m_grid);
  m_stack->addWidget(m_empty);

  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(m_header);
  column->addWidget(m_stack, 1);

  // Narrower than all columns, columns give up width and leave before anything scrolls sideways.
  m_leastWidth = LaunchColumn::leastWidth(*m_header, QFontMetricsF(Fonts::system(12.5)));
  m_header->installEventFilter(this);
  m_overflow = horizontalOverflow(block, m_leastWidth, this);
  m_overflow->setFocusPolicy(Qt::NoFocus);
  m_overflow->viewport()->setAutoFillBackground(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(m_overflow, 1);

  // A refresh's new order waits while it would move the row an aiming pointer is on; what the user
  // changed shows at once.
  m_hold = new PointerHold(*m_grid, [this] { return m_store.steadyMs(); });
  connect(m_hold, &PointerHold::released, this, [this] {
    if (m_held) invalidate(false);
  });
  const auto stale = [this] { invalidate(); };
  connect(&m_store, &ProcessListViewModel::launchItemsChanged, this, [this] { invalidate(false); });
  connect(&m_store, &ProcessListViewModel::launchManagerAnsweredChanged, this,
          [this] { showManagerNote(); });
  connect(&m_store, &ProcessListViewModel::searchTextChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::launchSortOrderChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::launchSortOrderChanged, m_header, qOverload<>(&QWidget::update));
  connect(&m_store, &ProcessListViewModel::showAppleLaunchItemsChanged, this, [this] {
    m_chip->setOn(m_store.showAppleLaunchItems());
    updateEmptyState();
    invalidate();
  });
  connect(&m_store, &ProcessListViewModel::launchSelectionChanged, this, [this] {
    syncSelection();
    m_grid->viewport()->update();
  });
  // Icons of running jobs come from the process list.
  connect(&m_store, &ProcessListViewModel::byPidChanged, m_grid->viewport(), qOverload<>(&QWidget::update));

  m_chip->setOn(m_store.showAppleLaunchItems());
  updateEmptyState();
  invalidate();
}

LaunchItemsTableView::~LaunchItemsTableView() {
  // The hold watches the rows' viewport, which tells it of a leave while the children go:
  // by then this view is half gone.
  delete m_hold;
}

QTableView* LaunchItemsTableView::tableView() const { return m_grid; }

void LaunchItemsTableView::invalidate(bool byUser) {
  m_userChange = m_userChange || byUser;
  m_dirty = true;
  m_refresh.schedule();
}

void LaunchItemsTableView::ensureCurrent() {
  if (!m_dirty) return;
  m_dirty = false;
  m_rows = m_store.visibleLaunchItems();
  dropHiddenSelection();
  const std::optional<int> held = std::exchange(m_userChange, false) ? std::nullopt : m_hold->heldRow();
  m_held = false;
  m_gone.clear();
  const auto height = [](const LaunchItem&) { return LaunchColumn::kRowHeight; };
  if (held && HeldOrder::moves<LaunchItem>(m_model->rows(), m_rows, *held, height)) {
    const QList<LaunchItem> shown = HeldOrder::arrange<LaunchItem>(m_model->rows(), m_rows, *held, {});
    QSet<QString> ids;
    for (const LaunchItem& item : m_rows) ids.insert(item.id());
    for (const LaunchItem& item : shown)
      if (!ids.contains(item.id())) m_gone.insert(item.id());
    m_held = shown != m_rows;
    m_model->apply(shown);
  } else {
    m_model->apply(m_rows);
  }
  m_grid->layoutNow();
  syncSelection();
  m_summary->setText(summary(m_rows));
  if (m_rows.isEmpty()) updateEmptyState();
  // Without rows nothing needs the columns' width: the empty state is centred in what shows,
  // not cut at the edge of a block wider than the view.
  m_overflow->setMinWidth(m_rows.isEmpty() ? 0 : m_leastWidth);
  m_stack->setCurrentIndex(m_rows.isEmpty() ? 1 : 0);
  m_grid->viewport()->update();
}

void LaunchItemsTableView::dropHiddenSelection() {
  // The detail pane follows what the table shows: a listed item that the search or the chip
  // hides is no longer selected. One gone from the list keeps its selection, as in Processes.
  const std::optional<LaunchItem> selected = m_store.selectedLaunchItem();
  if (!selected) return;
  for (const LaunchItem& row : m_rows)
    if (row.id() == selected->id()) return;
  // After this update, not inside it.
  QMetaObject::invokeMethod(this, [this, id = selected->id()] {
    if (m_store.launchSelection() == id) m_store.setLaunchSelection(std::nullopt);
  }, Qt::QueuedConnection);
}

void LaunchItemsTableView::updateEmptyState() {
  SearchMiss::show(*m_empty, m_store, !m_store.launchItems().isEmpty(),
                   {QStringLiteral("gearshape.2"), QStringLiteral("No Launch Items"), QStringLiteral("items"),
                    m_store.showAppleLaunchItems() ? QString() : QStringLiteral("The distribution's own units are hidden.")});
}

void LaunchItemsTableView::syncSelection() {
  // Mirrors the store's selection for accessibility; painting reads the store.
  QItemSelectionModel* selection = m_grid->selectionModel();
  const std::optional<QString>& id = m_store.launchSelection();
  const int row = id ? m_model->row(*id) : -1;
  if (row >= 0)
    selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  else
    selection->clearSelection();
}

void LaunchItemsTableView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ensureCurrent();
  // Shown means focused, so the arrow keys work at once.
  setFocus(Qt::OtherFocusReason);
}

void LaunchItemsTableView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  ensureCurrent();
}

const QList<LaunchItem>& LaunchItemsTableView::rows() {
  ensureCurrent();
  return m_rows;
}

QString LaunchItemsTableView::summary() { return summary(rows()); }

void LaunchItemsTableView::showManagerNote() {
  const QString note = m_store.launchManagerNote();
  m_managerNote->setText(note.isEmpty() ? noManagerText() : note);
  m_managerNote->setToolTip(plainToolTip(m_managerNote->text()));
  m_managerNote->setVisible(!note.isEmpty() || !m_store.launchManagerAnswered());
}

QString LaunchItemsTableView::noManagerText() {
  return QStringLiteral("No service manager answered: each item shows what its files say, and whether it runs is unknown.");
}

QString LaunchItemsTableView::summary(const QList<LaunchItem>& rows) {
  qsizetype running = 0;
  for (const LaunchItem& item : rows)
    if (item.pid) ++running;
  // Plural for any count: the figures are read at a glance, not as a sentence.
  return QString::number(rows.size()) + QStringLiteral(" items · ") + QString::number(running) +
         QStringLiteral(" running");
}

bool LaunchItemsTableView::showsEmptyState() { return rows().isEmpty(); }

// ---------------------------------------------------------------------------------------------
// Sorting

bool LaunchItemsTableView::isSorted(const LaunchColumn& column) const {
  return ColumnSort::isSorted(m_store.launchSortOrder(), column.keyPath);
}

bool LaunchItemsTableView::ascending() const { return ColumnSort::ascending(m_store.launchSortOrder()); }

void LaunchItemsTableView::toggleSort(const LaunchColumn& column) {
  m_store.setLaunchSortOrder(ColumnSort::toggled(m_store.launchSortOrder(), column));
}

// ---------------------------------------------------------------------------------------------
// Keyboard

// The keys move over the rows as shown, which a pointer may hold in an older order.
void LaunchItemsTableView::select(int row) {
  m_store.setLaunchSelection(m_model->rowAt(row).id());
  m_grid->scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
}

void LaunchItemsTableView::step(int delta) {
  ensureCurrent();
  const QList<LaunchItem>& shown = m_model->rows();
  if (const std::optional<int> target =
          ListKeys::stepTarget(int(shown.size()), ListKeys::rowOf(shown, m_store.launchSelection()), delta))
    select(*target);
}

void LaunchItemsTableView::jump(bool toFirst) {
  ensureCurrent();
  if (m_model->rowCount() > 0) select(toFirst ? 0 : m_model->rowCount() - 1);
}

bool LaunchItemsTableView::handleKey(QKeyEvent* event) {
  const bool command = event->modifiers().testFlag(Qt::ControlModifier);
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (command) {
        // A held Command-arrow jumps once.
        if (!event->isAutoRepeat()) jump(event->key() == Qt::Key_Up);
      } else {
        step(event->key() == Qt::Key_Up ? -1 : +1);
      }
      return true;
    case Qt::Key_Home: jump(true); return true;
    case Qt::Key_End: jump(false); return true;
    default: return false;
  }
}

void LaunchItemsTableView::keyPressEvent(QKeyEvent* event) {
  if (!handleKey(event)) QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void LaunchItemsTableView::handlePress(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = m_grid->indexAt(event->position().toPoint());
  if (!index.isValid()) return;
  const QString id = m_model->rowAt(index.row()).id();
  // A row held in place whose item has gone since selects nothing.
  if (m_gone.contains(id)) return;
  m_store.setLaunchSelection(id);
}

void LaunchItemsTableView::handleContextMenu(QContextMenuEvent* event) {
  const QModelIndex index = m_grid->indexAt(event->pos());
  if (!index.isValid() || m_gone.contains(m_model->rowAt(index.row()).id())) return;
  LaunchItemActionsMenu menu(m_store, m_model->rowAt(index.row()), this);
  menu.exec(event->globalPos());
}

QString LaunchItemsTableView::toolTipAt(const QPoint& viewportPos) const {
  const QModelIndex index = m_grid->indexAt(viewportPos);
  if (!index.isValid()) return {};
  const LaunchItem& item = m_model->rowAt(index.row());
  const QRect line = m_grid->visualRect(index);
  const QList<QRectF> cells = LaunchColumn::cells(m_delegate->columnWidths(), line.width(), line.height(), LaunchColumn::kInset);
  const qreal x = viewportPos.x() - line.left();
  if (cells[LaunchColumn::programCell].left() <= x && x < cells[LaunchColumn::programCell].right()) return LaunchItemRow::programToolTip(item);
  if (cells[LaunchColumn::signerCell].left() <= x && LaunchItemRow::showsSignature(item)) return SignatureBadge::toolTipText(item.signature);
  return {};
}

bool LaunchItemsTableView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_header && event->type() == QEvent::Resize) fitColumns();
  return QWidget::eventFilter(watched, event);
}

void LaunchItemsTableView::fitColumns() {
  m_delegate->setColumnWidths(
      LaunchColumn::fittedWidths(m_header->width(), *m_header, QFontMetricsF(Fonts::system(12.5))));
  m_header->update();
  m_grid->viewport()->update();
}
