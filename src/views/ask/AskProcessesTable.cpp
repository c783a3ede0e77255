/*
 * Shows a fixed list of pids as rows that follow the process store. The constructor builds blank
 * widgets, row() turns a pid into display values, and apply() writes those values and remembers
 * them in m_shown. On each refreshLive() the rows are computed again, the changed ones applied,
 * and the user column then fitted to the names now in m_shown. The per-row lists share one index,
 * which stays tied to the same pid for the table's lifetime.
 */
#include "views/ask/AskProcessesTable.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

#include "services/Format.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskCell.h"
#include "views/ask/AskCompactTable.h"
#include "views/ask/AskNavigation.h"
#include "views/ask/AskRow.h"
#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/SigningKindColor.h"
#include "views/kit/Theme.h"

namespace {

const QString kNoValue = QStringLiteral("—");
// The user column starts at the lower width and can grow to the upper one; fitUserColumn() clamps
// between them.
constexpr int kUserWidth = 84;
constexpr int kUserWidthMost = 160;

// "/usr/bin/ssh" gives "ssh"; text without a slash comes back whole, and a path ending in a slash
// gives an empty string.
QString lastComponent(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

// As with the cells, a positive width is fixed; 0 lets the heading stretch over the spare room.
QLabel* title(const QString& text, int width, Qt::Alignment alignment) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment | Qt::AlignVCenter);
  if (width > 0) label->setFixedWidth(width);
  else label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return label;
}

}  // namespace

// Borrowed pointers, with the widgets owned by their Qt parents. appIcon stays null until the row
// is first live, so check it before use.
struct AskProcessesTable::RowWidgets {
  QStackedWidget* icon = nullptr;
  ProcessIcon* appIcon = nullptr;
  AskCell* name = nullptr;
  AskCell* status = nullptr;
  AskCell* pid = nullptr;
  AskCell* memory = nullptr;
  AskCell* cpu = nullptr;
  AskCell* user = nullptr;
  AskDot* dot = nullptr;
  AskCell* signature = nullptr;
};

// The context is held by reference and must outlive the table. Pids past kRowLimit get no row and
// are only counted: 23 pids make 20 rows and a remainder of 3.
AskProcessesTable::AskProcessesTable(const QList<qint32>& pids, const AskLiveContext& context, QWidget* parent)
    : QWidget(parent), m_pids(pids.mid(0, kRowLimit)), m_context(context) {
  auto* header = new QWidget;
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->setSpacing(12);
  headerLayout->addWidget(title(QStringLiteral("PROCESS"), 0, Qt::AlignLeft), 1);
  headerLayout->addWidget(title(QStringLiteral("PID"), 56, Qt::AlignLeft));
  headerLayout->addWidget(title(QStringLiteral("MEMORY"), 72, Qt::AlignRight));
  headerLayout->addWidget(title(QStringLiteral("CPU %"), 48, Qt::AlignRight));
  // Kept in a member because fitUserColumn() must resize the heading together with the cells below
  // it.
  m_userTitle = title(QStringLiteral("USER"), kUserWidth, Qt::AlignLeft);
  headerLayout->addWidget(m_userTitle);
  headerLayout->addWidget(title(QStringLiteral("PACKAGE"), 128, Qt::AlignLeft));

  auto* body = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  for (qsizetype i = 0; i < m_pids.size(); ++i) {
    auto* row = new AskRow(i % 2 == 0 ? Theme::bgPanel() : Theme::bgRowAlt(), QMargins(12, 6, 12, 6));
    auto widgets = std::make_unique<RowWidgets>();
    QHBoxLayout* cells = row->cells();
    auto* process = new QHBoxLayout;
    process->setSpacing(8);
    // Page 0 is the generic symbol added below; apply() adds the process's own icon as a second
    // page once there is an entry to draw it from.
    widgets->icon = new QStackedWidget;
    widgets->icon->setFixedSize(16, 16);
    auto* symbolBox = new QWidget;
    auto* symbolLayout = new QHBoxLayout(symbolBox);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(new SymbolView(QStringLiteral("terminal"), Theme::textTertiary(), 11), 0, Qt::AlignCenter);
    widgets->icon->addWidget(symbolBox);
    widgets->name = new AskCell(QString(), Fonts::system(12.5), Theme::textPrimary());
    widgets->status = new AskCell(QString(), Fonts::system(10.5, QFont::Medium), Theme::warn());
    widgets->status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    widgets->name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    process->addWidget(widgets->icon);
    process->addWidget(widgets->name);
    process->addWidget(widgets->status);
    process->addStretch(1);
    cells->addLayout(process, 1);
    widgets->pid = new AskCell(QString(), Fonts::monospaced(11.5), Theme::textSecondary(), 56);
    widgets->memory = new AskCell(QString(), Fonts::monospaced(11.5), Theme::textPrimary(), 72, Qt::AlignRight);
    widgets->cpu = new AskCell(QString(), Fonts::monospaced(11.5), Theme::textSecondary(), 48, Qt::AlignRight);
    widgets->user = new AskCell(QString(), Fonts::system(12), Theme::textSecondary(), kUserWidth);
    cells->addWidget(widgets->pid);
    cells->addWidget(widgets->memory);
    cells->addWidget(widgets->cpu);
    cells->addWidget(widgets->user);
    auto* signature = new QWidget;
    signature->setFixedWidth(128);
    auto* signatureLayout = new QHBoxLayout(signature);
    signatureLayout->setContentsMargins(0, 0, 0, 0);
    signatureLayout->setSpacing(6);
    widgets->dot = new AskDot(Theme::textTertiary());
    widgets->signature = new AskCell(QString(), Fonts::system(11.5), Theme::textSecondary());
    signatureLayout->addWidget(widgets->dot);
    signatureLayout->addWidget(widgets->signature, 1);
    cells->addWidget(signature);
    bodyLayout->addWidget(row);
    m_rows.append(row);
    m_widgets.push_back(std::move(widgets));
    // Blank values keep the index in step and, having neither entry nor status, make the first
    // apply() set up the row's action whichever way it turns out.
    m_shown.append(Cells{});
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AskCompactTable(int(pids.size() - m_pids.size()), header, body));
  for (qsizetype i = 0; i < m_pids.size(); ++i) apply(int(i), row(m_pids[i], *m_context.store, m_context.snapshot));
  // Must follow the loop above, as the width is measured from the user names that apply() stored
  // in m_shown.
  fitUserColumn();
}

// Needs the complete RowWidgets, which the header only declares, to destroy the unique_ptr
// elements.
AskProcessesTable::~AskProcessesTable() = default;

// The store is asked first, then the snapshot, then placeholders are used. entry is set only for a
// live process and status only for one that is gone; apply() relies on that split.
AskProcessesTable::Cells AskProcessesTable::row(qint32 pid, const ProcessListViewModel& store,
                                                const AskSnapshot& snapshot) {
  Cells cells;
  cells.pid = pid;
  const auto live = store.byPid().constFind(pid);
  if (live != store.byPid().constEnd()) {
    const ProcessEntry& entry = *live;
    cells.entry = entry;
    cells.name = entry.name;
    // A reading that is absent shows as a dash, not as zero. CPU is rounded to one decimal, so
    // 12.34 reads "12.3".
    cells.memory = entry.rss ? Format::bytes(*entry.rss) : kNoValue;
    cells.cpu = entry.cpu ? QString::asprintf("%.1f", *entry.cpu) : kNoValue;
    cells.user = entry.user;
    if (entry.signature) {
      cells.signature = signingLabel(*entry.signature);
      cells.signatureTint = color(entry.signature->kind);
    } else {
      // The signature can arrive after the process does; the text then differs and the next
      // refreshLive() replaces it.
      cells.signature = QStringLiteral("Checking…");
      cells.signatureTint = Theme::textTertiary();
    }
    return cells;
  }
  const std::optional<SnapshotLookup::ProcessRow> remembered = snapshot.process(pid);
  if (remembered) {
    // The snapshot row carries a path rather than a name, so the name is cut from its end.
    cells.name = lastComponent(remembered->path);
    cells.memory = remembered->memory;
    cells.cpu = remembered->cpu;
    cells.user = remembered->user;
    cells.signature = remembered->signature;
  } else {
    cells.name = QStringLiteral("PID ") + QString::number(pid);
    cells.memory = cells.cpu = cells.user = cells.signature = kNoValue;
  }
  // Shared by remembered and unknown pids: neither keeps a signing colour, and both say that the
  // process is gone.
  cells.signatureTint = Theme::textTertiary();
  cells.status = QStringLiteral("No longer running");
  return cells;
}

void AskProcessesTable::refreshLive() {
  for (qsizetype i = 0; i < m_pids.size(); ++i) {
    Cells cells = row(m_pids[i], *m_context.store, m_context.snapshot);
    if (cells != m_shown[i]) apply(int(i), cells);
  }
  fitUserColumn();
}

// A system account's name ("systemd-resolve") is wider than the column's 84: the column takes
// what its longest name needs from the process column's spare room, up to a bound.
void AskProcessesTable::fitUserColumn() {
  // The same font and the same display form as the user cells, or the measured width would not
  // match what is drawn.
  const QFontMetricsF metrics(Fonts::system(12));
  qreal widest = 0;
  for (const Cells& cells : std::as_const(m_shown))
    widest = std::max(widest, metrics.horizontalAdvance(OutsideText::display(cells.user)));
  // A widest name of 101.3 gives 102 + 1 = 103; one of 50 is raised to 84, and one of 200 is held
  // at 160.
  const int width = std::clamp(qCeil(widest) + 1, kUserWidth, kUserWidthMost);
  // m_userWidth starts at 0, below the lower bound, so the first call goes through; later ones
  // touch the layout only on a real change.
  if (width == m_userWidth) return;
  m_userWidth = width;
  m_userTitle->setFixedWidth(width);
  for (const auto& w : m_widgets) w->user->setFixedWidth(width);
}

void AskProcessesTable::apply(int index, const Cells& cells) {
  RowWidgets& w = *m_widgets[size_t(index)];
  const Cells& before = m_shown[index];
  if (cells.entry) {
    // The icon is made on the first live pass and reused after that. It is given a new entry only
    // if the path or name changed or the row was not live before, so a mere CPU or memory change
    // does not reset it.
    if (!w.appIcon) {
      w.appIcon = new ProcessIcon(*cells.entry, 16, 4);
      w.icon->addWidget(w.appIcon);
    } else if (!before.entry || before.entry->path != cells.entry->path || before.entry->name != cells.entry->name) {
      w.appIcon->setEntry(*cells.entry);
    }
    w.icon->setCurrentWidget(w.appIcon);
  } else {
    w.icon->setCurrentIndex(0);
  }
  w.name->setText(cells.name);
  w.status->setText(cells.status.value_or(QString()));
  // Equal values mean that visibility and content disagree, so setVisible() is called only when it
  // has something to change.
  if (w.status->isHidden() == cells.status.has_value()) w.status->setVisible(cells.status.has_value());
  w.pid->setText(QString::number(cells.pid));
  w.memory->setText(cells.memory);
  w.cpu->setText(cells.cpu);
  w.user->setText(cells.user);
  w.dot->setColour(cells.signatureTint);
  w.signature->setText(cells.signature);
  AskRow* row = m_rows[index];
  if (cells.entry) {
    if (!before.entry || before.name != cells.name) {
      // The action depends on the pid, fixed for this row, and on the name in its label, so other
      // changes keep the existing one. It captures the pid and the store pointer, not the entry.
      ProcessListViewModel* store = m_context.store;
      const qint32 pid = cells.pid;
      row->setAction([store, pid] { AskNavigation::reveal(pid, *store); },
                     QStringLiteral("Reveal ") + cells.name + QStringLiteral(" in Processes"));
    }
  } else if (row->isLive() || !before.status) {
    // Clears the action on the first fill or when a live row ends; a row that already had a status
    // needs nothing.
    row->setAction({}, QString());
  }
  // before is a reference to this element, so the old values are gone after this assignment and it
  // has to come last.
  m_shown[index] = cells;
}
