/*
 * Fills a fixed set of port rows and keeps them current. The constructor builds blank cells for
 * the first kRowLimit ports, then row() works out the values for a port and apply() writes them
 * into the widgets. Later, refreshLive() recomputes the rows and applies just those whose Cells
 * differ from what is shown. m_ports, m_rows, m_widgets and m_shown run in parallel, so one index
 * names the same port in each.
 */
#include "views/ask/AskPortsTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "models/Loopback.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskCell.h"
#include "views/ask/AskChips.h"
#include "views/ask/AskCompactTable.h"
#include "views/ask/AskNavigation.h"
#include "views/ask/AskRow.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

const QString kDash = QStringLiteral("—");

// A width of 0 makes the heading take the spare room; a positive one fixes it to match the cells
// below. Plain text keeps QLabel from guessing at markup.
QLabel* title(const QString& text, int width) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  if (width > 0) label->setFixedWidth(width);
  else label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return label;
}

// Every loopback form counts as local, the resolver's 127.0.0.53 and v4-mapped 127.x included.
bool exposedAt(const QString& address) { return !isLoopback(address); }

}  // namespace

// Borrowed pointers to one row's cells: the layouts hand the widgets to Qt parents, which delete
// them, so freeing this struct frees no widget.
struct AskPortsTable::RowWidgets {
  AskCell* port = nullptr;
  AskCell* proto = nullptr;
  AskCell* address = nullptr;
  AskCell* state = nullptr;
  AskCell* process = nullptr;
  AskCell* pid = nullptr;
  AskCell* status = nullptr;
  AskCell* exposure = nullptr;
};

// The context is kept by reference and read again on each refresh, so it must outlive the table.
// With 25 ports, 20 get rows and the other 5 reach AskCompactTable as a count.
AskPortsTable::AskPortsTable(const QList<quint16>& ports, const AskLiveContext& context, QWidget* parent)
    : QWidget(parent), m_ports(ports.mid(0, kRowLimit)), m_context(context) {
  auto* header = new QWidget;
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->setSpacing(12);
  headerLayout->addWidget(title(QStringLiteral("PORT"), 56));
  headerLayout->addWidget(title(QStringLiteral("PROTO"), 44));
  headerLayout->addWidget(title(QStringLiteral("LOCAL ADDRESS"), 132));
  headerLayout->addWidget(title(QStringLiteral("STATE"), 92));
  headerLayout->addWidget(title(QStringLiteral("PROCESS"), 0), 1);
  headerLayout->addWidget(title(QStringLiteral("EXPOSURE"), 84));

  auto* body = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  for (qsizetype i = 0; i < m_ports.size(); ++i) {
    auto* row = new AskRow(i % 2 == 0 ? Theme::bgPanel() : Theme::bgRowAlt(), QMargins(12, 6, 12, 6));
    auto w = std::make_unique<RowWidgets>();
    QHBoxLayout* cells = row->cells();
    w->port = new AskCell(QString(), Fonts::monospaced(12, QFont::DemiBold), Theme::accent(), 56);
    w->proto = new AskCell(QString(), Fonts::monospaced(11.5), Theme::textTertiary(), 44);
    w->address = new AskCell(QString(), Fonts::monospaced(11.5), Theme::textSecondary(), 132);
    w->state = new AskCell(QString(), Fonts::monospaced(11.5), Theme::textSecondary(), 92);
    cells->addWidget(w->port);
    cells->addWidget(w->proto);
    cells->addWidget(w->address);
    cells->addWidget(w->state);
    // Name, pid and status share the one stretching column; the stretch at its end keeps them
    // together on the left.
    auto* process = new QHBoxLayout;
    process->setSpacing(6);
    w->process = new AskCell(QString(), Fonts::system(12.5), Theme::textPrimary());
    w->pid = new AskCell(QString(), Fonts::monospaced(11.5), Theme::textTertiary());
    w->pid->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    w->status = new AskCell(QString(), Fonts::system(10.5, QFont::Medium), Theme::warn());
    w->status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    w->process->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    process->addWidget(w->process);
    process->addWidget(w->pid);
    process->addWidget(w->status);
    process->addStretch(1);
    cells->addLayout(process, 1);
    w->exposure = new AskCell(QString(), Fonts::system(11.5), Theme::textSecondary(), 84);
    cells->addWidget(w->exposure);
    bodyLayout->addWidget(row);
    m_rows.append(row);
    m_widgets.push_back(std::move(w));
    m_shown.append(Cells{});
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AskCompactTable(int(ports.size() - m_ports.size()), header, body));
  for (qsizetype i = 0; i < m_ports.size(); ++i) apply(int(i), row(m_ports[i], *m_context.store, m_context.snapshot));
}

// Defined here, where RowWidgets is complete, because the unique_ptr elements need the full type
// to delete it.
AskPortsTable::~AskPortsTable() = default;

QString AskPortsTable::exposureText(std::optional<bool> exposed) {
  if (!exposed) return kDash;
  return *exposed ? QStringLiteral("Exposed") : QStringLiteral("Loopback only");
}

// A live socket wins over the snapshot. Only the live path sets entry and only the other path sets
// status, so apply() can tell the two kinds of row apart.
AskPortsTable::Cells AskPortsTable::row(quint16 port, const ProcessListViewModel& store,
                                        const AskSnapshot& snapshot) {
  Cells cells;
  cells.port = port;
  if (const std::optional<PortEntry> entry = AskChips::livePort(port, store)) {
    cells.entry = entry;
    cells.proto = entry->proto;
    cells.address = entry->localAddress;
    cells.state = entry->state;
    cells.process = entry->processName;
    if (entry->hasProcess()) cells.pid = entry->pid;
    cells.exposed = exposedAt(entry->localAddress);
    return cells;
  }
  const std::optional<SnapshotLookup::PortRow> remembered = snapshot.port(port);
  if (remembered) {
    cells.proto = remembered->proto;
    cells.address = remembered->address;
    cells.state = remembered->state;
    cells.process = remembered->process;
    cells.pid = remembered->pid;
    cells.exposed = exposedAt(remembered->address);
  } else {
    // pid and exposed stay empty: nothing is known, so exposureText() gives a dash rather than
    // claiming loopback.
    cells.proto = cells.address = cells.state = cells.process = kDash;
  }
  cells.status = QStringLiteral("Port closed");
  return cells;
}

void AskPortsTable::refreshLive() {
  for (qsizetype i = 0; i < m_ports.size(); ++i) {
    Cells cells = row(m_ports[i], *m_context.store, m_context.snapshot);
    // The comparison covers entry as well as the texts, because the click action holds a copy of
    // it.
    if (cells != m_shown[i]) apply(int(i), cells);
  }
}

void AskPortsTable::apply(int index, const Cells& cells) {
  RowWidgets& w = *m_widgets[size_t(index)];
  const Cells& before = m_shown[index];
  const bool exposed = cells.exposed.value_or(false);
  w.port->setText(QString::number(cells.port));
  w.port->setColour(exposed ? Theme::warn() : Theme::accent());
  w.proto->setText(cells.proto);
  w.address->setText(cells.address);
  w.state->setText(cells.state);
  w.process->setText(cells.process);
  w.pid->setText(cells.pid ? QString::number(*cells.pid) : QString());
  // isHidden() equal to has_value() means the two disagree: a pid exists but its cell is hidden,
  // or the reverse. isVisible() would not do here, as it is false until the window is shown.
  if (w.pid->isHidden() == cells.pid.has_value()) w.pid->setVisible(cells.pid.has_value());
  w.status->setText(cells.status.value_or(QString()));
  if (w.status->isHidden() == cells.status.has_value()) w.status->setVisible(cells.status.has_value());
  w.exposure->setText(exposureText(cells.exposed));
  w.exposure->setColour(exposed ? Theme::warn() : Theme::textSecondary());
  AskRow* row = m_rows[index];
  if (cells.entry) {
    ProcessListViewModel* store = m_context.store;
    // The click works on its own copy, which stays valid after m_shown moves on to later values.
    const PortEntry entry = *cells.entry;
    row->setAction([store, entry] { AskNavigation::show(entry, *store); },
                   QStringLiteral("Show port ") + QString::number(cells.port) + QStringLiteral(" in Ports"));
  } else if (row->isLive() || !before.status) {
    // Reached on the first fill, where the blank Cells has no status, and when a live row closes.
    // A row already closed is left alone.
    row->setAction({}, QString());
  }
  // Stored last, since before refers to this same element.
  m_shown[index] = cells;
}
