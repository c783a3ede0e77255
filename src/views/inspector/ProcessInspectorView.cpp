/*
 * Shows the selected process as a column of cards, or an empty state when nothing is selected or
 * the process has ended. The store's signals lead to follow(), which compares the selected
 * identity with m_shown: another process means forget() and build(), and a running one ends in
 * update(). build() makes the widgets once per process; update() writes values into them and
 * remakes rows where their content differs. These methods share the widget pointers, which
 * forget() sets to null when it clears the column.
 */
#include "views/inspector/ProcessInspectorView.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>
#include <limits>

#include "platform/RevealablePath.h"
#include "services/Format.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/inspector/ActivityChart.h"
#include "views/inspector/CommandLineSection.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorSection.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/LaunchOriginSection.h"
#include "views/kit/LinkButton.h"
#include "views/inspector/LoadingRow.h"
#include "views/inspector/NetworkSection.h"
#include "views/inspector/OpenFilesSection.h"
#include "views/inspector/ParentChainSection.h"
#include "views/inspector/PathRow.h"
#include "views/inspector/SignatureSection.h"
#include "views/kit/Fonts.h"
#include "views/kit/Pasteboard.h"
#include "views/kit/PlainText.h"
#include "views/kit/ProcessActionsMenu.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/Symbols.h"
#include "views/processes/ProcessRow.h"
#include "views/kit/Theme.h"
#include "views/main/IconButton.h"

namespace {

// One line of text cut at its end when too long.
class ElidedLine : public QWidget {
 public:
  // The ignored width policy lets the layout make the line narrower than its text; otherwise a
  // long process name would keep the pane from shrinking. The height comes from the font, rounded
  // up.
  ElidedLine(const QFont& font, const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {
    setFont(font);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(qCeil(QFontMetricsF(font).height()));
  }
  void setText(const QString& text) {
    // The view sets its texts again on every update, so an equal one returns before it causes a
    // repaint.
    if (text == m_text) return;
    m_text = text;
    setToolTip(plainToolTip(text));
    update();
  }
  QString text() const { return m_text; }
  QSize sizeHint() const override {
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(m_text)), height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(m_colour);
    p.setFont(font());
    // The text is cut at paint time to the current width, so a resize needs no further handling.
    // What isolatedParts() adds goes into the painted string alone; text() returns the string as
    // it was set.
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font()).elidedText(isolatedParts(m_text, QStringLiteral(" · ")), Qt::ElideRight, width()));
  }

 private:
  QString m_text;
  QColor m_colour;
};

double secondsBetween(const QDateTime& from, const QDateTime& to) {
  // A missing start time or refresh time counts as no time passed. Otherwise 1500 ms give 1.5, and
  // a start later than the refresh gives a negative number.
  if (!from.isValid() || !to.isValid()) return 0;
  return from.msecsTo(to) / 1000.0;
}

quint64 capped(quint64 bytes) {
  // A count above the largest qint64 would turn negative when converted to a signed 64-bit number.
  return std::min<quint64>(bytes, quint64(std::numeric_limits<qint64>::max()));
}

}  // namespace

ProcessInspectorView::ProcessInspectorView(ProcessListViewModel& model, QWidget* parent)
    : DetailPane(parent), m_store(model) {
  // One loop can connect these signals because their member pointers have the same type; a signal
  // with other parameters would need its own connect().
  for (auto signal : {&ProcessListViewModel::selectionChanged, &ProcessListViewModel::byPidChanged,
                      &ProcessListViewModel::detailChanged, &ProcessListViewModel::isLoadingDetailChanged,
                      &ProcessListViewModel::lastRefreshChanged, &ProcessListViewModel::intervalChanged}) {
    connect(&m_store, signal, this, [this] { follow(); });
  }
  // Shows the store's present state at once instead of waiting for the first signal.
  follow();
}

void ProcessInspectorView::setReferenceCardFactory(ReferenceCardFactory factory) {
  m_referenceFactory = std::move(factory);
  forget();  // the next follow builds the column again, card included
  follow();
}

QString ProcessInspectorView::unavailableText(const ProcessEntry& entry) {
  return entry.isAccessible ? QStringLiteral("Not available") : QStringLiteral("Requires root");
}

QString ProcessInspectorView::activitySpan(RefreshInterval interval) {
  // Caught first, because a paused interval has no span to compute. Otherwise a raw value of 2
  // gives "80s" and one of 0.5 gives "20s".
  if (interval == RefreshInterval::paused) return QStringLiteral("paused");
  return QString::number(qRound(toRaw(interval) * 40)) + QStringLiteral("s");
}

QString ProcessInspectorView::cpuText(const std::optional<double>& cpu) {
  // A share of 12.34 reads "12.3 %"; a missing one keeps the unit and reads "— %".
  return (cpu ? QString::asprintf("%.1f", *cpu) : QStringLiteral("—")) + QStringLiteral(" %");
}

QString ProcessInspectorView::memoryText(const std::optional<quint64>& rss) {
  return rss ? Format::bytes(capped(*rss)) : QStringLiteral("—");
}

QString ProcessInspectorView::cpuTimeText(double seconds) {
  // Short times keep two decimals, so 3.5 reads "3.50s". The test uses the unrounded number:
  // 59.999 still takes this branch and reads "60.00s".
  if (seconds < 60) return QString::asprintf("%.2fs", seconds);
  return Format::duration(seconds);
}

// Besides the pointers this resets the values that updates are compared with. If m_overviewRows or
// m_executableShown were kept, a new column with equal content would be taken for up to date and
// its cards would stay empty.
void ProcessInspectorView::forget() {
  m_shown.reset();
  m_shownDetail.reset();
  m_icon = nullptr;
  m_name = m_summary = nullptr;
  m_spinner = nullptr;
  m_terminate = m_forceQuit = nullptr;
  m_reload = m_more = nullptr;
  m_activity = m_overview = m_executable = nullptr;
  m_cpuChart = m_memoryChart = nullptr;
  m_overviewRows.clear();
  m_overviewValues.clear();
  m_referenceSlot = nullptr;
  m_parentChain = nullptr;
  m_commandLine = nullptr;
  m_network = nullptr;
  m_openFiles = nullptr;
  m_signature = nullptr;
  m_launchOrigin = nullptr;
  m_executableShown.reset();
  // The menu is a child of the view, not of the column, so clearColumn() does not cover it, and
  // its actions hold the old pid and path. It may be open at this moment, hence the deferred
  // deletion.
  if (m_menu) m_menu->deleteLater();
  m_menu = nullptr;
  clearColumn();
}

void ProcessInspectorView::follow() {
  const std::optional<ProcessIdentity> selection = m_store.selectedProcess();
  if (!selection) {
    // Store signals arrive without a selection too; the column is cleared only if there is
    // something to clear.
    if (m_shown || isShowingColumn()) forget();
    showEmpty(QStringLiteral("sidebar.right"), QStringLiteral("No Selection"),
              QStringLiteral("Select a process to inspect it."));
    return;
  }
  // Gone, or its pid now held by another process: the one selected is no longer running.
  const std::optional<ProcessEntry> entry = m_store.selectedEntry();
  if (!entry) {
    if (m_shown || isShowingColumn()) forget();
    QString description =
        QStringLiteral("PID ") + QString::number(selection->pid) + QStringLiteral(" is no longer running.");
    // Said outright, so the newcomer in the table is not taken for the process that ended.
    if (m_store.byPid().contains(selection->pid))
      description += QStringLiteral(" Another process has taken its PID.");
    showEmpty(QStringLiteral("xmark.circle"), QStringLiteral("Process Exited"), description);
    return;
  }
  // Identities are compared, not pids, so a reused pid gets a new column. An empty m_shown differs
  // from any identity, which makes the first selection build as well.
  if (m_shown != *selection) {
    forget();
    build(*entry);
  }
  // Needed right after build() too, which leaves the name, the summary, the overview and the
  // executable card empty.
  update(*entry, m_store.detailOf(*selection));
}

void ProcessInspectorView::select(qint32 pid) { m_store.revealProcess(pid); }

void ProcessInspectorView::build(const ProcessEntry& entry) {
  m_shown = entry.identity();
  // The first update() then finds the entry unchanged, which is right: the icon was made from it,
  // and the detail cards start without a detail, just as forget() left m_shownDetail.
  m_entry = entry;
  const qint32 pid = entry.pid;
  const ProcessIdentity process = entry.identity();
  QVBoxLayout* column = this->column();

  // 1. Header.
  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(10);
  m_icon = new ProcessIcon(entry, 38, 9, header);
  headerRow->addWidget(m_icon, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  m_name = new ElidedLine(Fonts::system(16, QFont::DemiBold), Theme::textPrimary(), header);
  m_summary = new ElidedLine(Fonts::system(11.5), Theme::textSecondary(), header);
  titles->addWidget(m_name);
  titles->addWidget(m_summary);
  headerRow->addLayout(titles, 1);
  headerRow->addSpacing(8);
  m_spinner = new Spinner(16, header);
  headerRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
  column->addWidget(header);

  // 2. Actions.
  auto* actions = new QWidget;
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(8);
  // Pids 0 and 1 and the store's own pid cannot be ended from here. With myPID() at 4321, both
  // buttons are enabled for 4320 and disabled for 1 and 4321. The pid is fixed for the life of the
  // column, so this is not worked out again.
  const bool killable = pid >= 2 && pid != m_store.myPID();
  m_terminate = new InspectorActionLabel(QStringLiteral("Terminate"), QStringLiteral("stop.circle"),
                                         InspectorActionLabel::neutral(), false, actions);
  m_forceQuit = new InspectorActionLabel(QStringLiteral("Force Quit"), QStringLiteral("xmark.octagon"),
                                         InspectorActionLabel::destructive(), false, actions);
  m_terminate->setEnabled(killable);
  m_forceQuit->setEnabled(killable);
  // The buttons capture the identity the column was built for, not the current selection, so a
  // click concerns the process on screen. The flag is what tells a forced request from a plain
  // one.
  connect(m_terminate, &QAbstractButton::clicked, this, [this, process] { m_store.requestKill(process, false); });
  connect(m_forceQuit, &QAbstractButton::clicked, this, [this, process] { m_store.requestKill(process, true); });
  actionRow->addWidget(m_terminate);
  actionRow->addWidget(m_forceQuit);
  actionRow->addStretch(1);
  actionRow->addSpacing(8);
  auto* icons = new QHBoxLayout;
  icons->setSpacing(2);
  m_reload = new IconButton(QStringLiteral("arrow.clockwise"), Theme::textSecondary(), 15, actions);
  m_reload->setToolTip(QStringLiteral("Reload details"));
  m_reload->setAccessibleName(QStringLiteral("Reload details"));
  connect(m_reload, &QAbstractButton::clicked, this, [this] { m_store.loadDetail(false); });
  m_more = new IconButton(QStringLiteral("ellipsis"), Theme::textSecondary(), 15, actions);
  m_more->setAccessibleName(QStringLiteral("More"));
  connect(m_more, &QAbstractButton::clicked, this, [this] {
    // Not null here, since the button exists only while a process is shown.
    QMenu* menu = moreMenu();
    // Opens at the button's lower left corner. popup() returns at once, so store signals go on
    // arriving while the menu is open; update() and forget() therefore delete it with
    // deleteLater().
    menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
  });
  icons->addWidget(m_reload);
  icons->addWidget(m_more);
  actionRow->addLayout(icons);
  column->addWidget(actions);

  // 3. Activity.
  m_activity = new InspectorSection(QStringLiteral("Activity"));
  auto* charts = new QWidget;
  auto* chartColumn = new QVBoxLayout(charts);
  chartColumn->setContentsMargins(14, 10, 14, 10);
  chartColumn->setSpacing(12);
  // Both charts start without samples and get their content in update(). CPU is given a warning
  // colour as well; memory passes nullopt in its place.
  m_cpuChart = new ActivityChart(QStringLiteral("CPU"), QString(), {}, Theme::accent(), Theme::warn(), charts);
  m_memoryChart = new ActivityChart(QStringLiteral("MEMORY"), QString(), {}, Theme::info(), std::nullopt, charts);
  chartColumn->addWidget(m_cpuChart);
  chartColumn->addWidget(m_memoryChart);
  m_activity->addRow(charts);
  column->addWidget(m_activity);

  // 4. Overview.
  m_overview = new InspectorSection(QStringLiteral("Overview"));
  column->addWidget(m_overview);

  // 5. The explanation card's place.
  m_referenceSlot = new QWidget;
  auto* slot = new QVBoxLayout(m_referenceSlot);
  slot->setContentsMargins(0, 0, 0, 0);
  // The factory may be unset or return null for a process it has no card for. The slot is then
  // hidden, because an empty visible widget would still take up spacing in the column.
  if (QWidget* card = m_referenceFactory ? m_referenceFactory(entry) : nullptr) {
    slot->addWidget(card);
  } else {
    m_referenceSlot->hide();
  }
  column->addWidget(m_referenceSlot);

  // 6 to 12. The cards of the detail; they start waiting for it.
  const auto selectPid = [this](qint32 target) { select(target); };
  const QString unavailable = unavailableText(entry);
  m_parentChain = new ParentChainSection(m_store, pid, QStringLiteral("Parent Chain"), selectPid);
  m_commandLine = new CommandLineSection(std::nullopt, unavailable);
  m_network = new NetworkSection(std::nullopt, unavailable);
  m_openFiles = new OpenFilesSection(std::nullopt, unavailable);
  m_signature = new SignatureSection(std::nullopt);
  m_executable = new InspectorSection(QStringLiteral("Executable"));
  m_launchOrigin = new LaunchOriginSection(std::nullopt, selectPid);
  m_launchOrigin->setOpenLaunchItem([this](const QString& path) {
    m_store.setMode(AppMode::launchAgents);
    m_store.setLaunchSelection(path);
  });
  // This list sets the order of the cards on screen; the order in which they were made above does
  // not matter for it.
  for (QWidget* card : QList<QWidget*>{m_parentChain, m_commandLine, m_network, m_openFiles, m_signature,
                                       m_executable, m_launchOrigin}) {
    column->addWidget(card);
  }
  showColumn();
}

// Made on first use and then kept, with copies of the pid and path inside its actions. For this
// reason update() drops it when the path changes, and forget() when the process does. Returns null
// while no process is shown.
QMenu* ProcessInspectorView::moreMenu() {
  if (!m_shown) return nullptr;
  if (m_menu) return m_menu;
  m_menu = new QMenu(this);
  const qint32 pid = m_entry.pid;
  const std::optional<QString> path = m_entry.path;
  QAction* copyPid = m_menu->addAction(QStringLiteral("Copy PID"));
  connect(copyPid, &QAction::triggered, this, [pid] { Pasteboard::copy(QString::number(pid)); });
  QAction* copyPath = m_menu->addAction(QStringLiteral("Copy Path"));
  copyPath->setEnabled(path.has_value());
  connect(copyPath, &QAction::triggered, this, [path] {
    // The action is disabled without a path, but dereferencing an empty optional is undefined, so
    // the handler tests it as well.
    if (path) Pasteboard::copy(*path);
  });
  QAction* reveal = m_menu->addAction(QStringLiteral("Reveal in File Manager"));
  reveal->setEnabled(path && RevealablePath::revealable(*path, m_entry.image));
  connect(reveal, &QAction::triggered, this, [path] {
    if (path) ProcessActionsMenu::reveal(*path);
  });
  return m_menu;
}

void ProcessInspectorView::update(const ProcessEntry& entry, const std::optional<ProcessDetail>& detail) {
  // The comparisons have to come before m_entry is overwritten below; after that nothing would
  // differ any more.
  const bool entryChanged = !(entry == m_entry);
  const bool pathChanged = entry.path != m_entry.path;
  const bool iconChanged = pathChanged || entry.name != m_entry.name;
  m_entry = entry;
  if (iconChanged) m_icon->setEntry(entry);
  if (pathChanged && m_menu) {
    // The menu holds the path it was made with; it may be open, so it goes once closed.
    m_menu->deleteLater();
    // With the pointer null, the next click on the button makes a menu with the new path.
    m_menu = nullptr;
  }
  // Running times are measured up to the last refresh and not to the present moment, so the
  // summary agrees with the Uptime row, which uses the same pair of times.
  const QDateTime now = m_store.lastRefresh();
  const QString running = Format::duration(secondsBetween(entry.startTime, now));
  // build() creates both lines as ElidedLine, which is what makes these casts valid. The class has
  // no Q_OBJECT macro, so qobject_cast is not an option.
  static_cast<ElidedLine*>(m_name)->setText(entry.name);
  static_cast<ElidedLine*>(m_summary)
      ->setText(QStringLiteral("PID ") + QString::number(entry.pid) + QStringLiteral(" · ") + entry.user +
                QStringLiteral(" · running ") + running);
  m_spinner->setVisible(m_store.isLoadingDetail());

  // Activity.
  const RefreshInterval interval = m_store.interval();
  m_activity->setDetail(activitySpan(interval));
  const ProcessSamples samples = m_store.samples(entry.pid);
  // As long as there are no samples the value reads "Collecting…", even if the entry already has a
  // share.
  m_cpuChart->setContent(QStringLiteral("CPU"),
                         samples.cpu.isEmpty() ? QStringLiteral("Collecting…") : cpuText(entry.cpu),
                         SampleBuffer::padded(samples.cpu, ProcessSamples::kLength));
  m_cpuChart->setToolTip(QStringLiteral("CPU is the average over each refresh interval, read from /proc and "
                                        "sampled every ") +
                         label(interval) + QStringLiteral(". It shows the trend, not individual spikes."));
  // Samples of 10, 40 and 25 give a peak of 40. With no samples, or just zeros, it stays 0 and the
  // label leaves the peak out.
  double peak = 0;
  for (double value : samples.rss) peak = std::max(peak, value);
  const QString memoryLabel =
      peak > 0 ? QStringLiteral("MEMORY · PEAK ") + Format::bytes(capped(quint64(peak))) : QStringLiteral("MEMORY");
  m_memoryChart->setContent(memoryLabel,
                            samples.rss.isEmpty() ? QStringLiteral("Collecting…") : memoryText(entry.rss),
                            samples.paddedRSS());

  updateOverview(overview(entry, detail));

  // A changed entry counts even with an equal detail, since the unavailable text depends on the
  // entry's isAccessible. The parent chain is not among these cards because it follows the store
  // by itself.
  if (detail != m_shownDetail || entryChanged) {
    m_shownDetail = detail;
    const QString unavailable = unavailableText(entry);
    m_commandLine->setProcessDetail(detail, unavailable);
    m_network->setProcessDetail(detail, unavailable);
    m_openFiles->setProcessDetail(detail, unavailable);
    m_signature->setProcessDetail(detail);
    m_launchOrigin->setProcessDetail(detail);
  }
  // Outside the condition above, as it makes its own comparison.
  updateExecutable(entry, detail);
}

QList<ProcessInspectorView::OverviewRow> ProcessInspectorView::overview(
    const ProcessEntry& entry, const std::optional<ProcessDetail>& detail) const {
  QList<OverviewRow> rows;
  const QColor primary = Theme::textPrimary();
  const auto parent = m_store.byPid().constFind(entry.ppid);
  // A parent missing from the table is shown as its bare number, with nothing to link to. Pid 0
  // gets no link in any case; with a ppid of 0 it would point to itself.
  if (parent != m_store.byPid().cend() && entry.pid != 0) {
    // The last field holds the pid to select and makes the row a link; nullopt makes it a plain
    // value.
    rows.append({QStringLiteral("Parent"), parent->name, Theme::info(), false, parent->pid});
  } else {
    rows.append({QStringLiteral("Parent"), QString::number(entry.ppid), primary, true, std::nullopt});
  }
  rows.append({QStringLiteral("User"), entry.user + QStringLiteral(" (") + QString::number(entry.uid) +
                                           QStringLiteral(")"),
               primary, true, std::nullopt});
  // An invalid start time leaves this value blank, and the uptime below is then formatted from 0
  // seconds.
  const QString started = entry.startTime.isValid() ? Format::dateTime(entry.startTime) : QString();
  rows.append({QStringLiteral("Started"), started, primary, false, std::nullopt});
  rows.append({QStringLiteral("Uptime"), Format::duration(secondsBetween(entry.startTime, m_store.lastRefresh())),
               primary, true, std::nullopt});
  // The table's colour: a warning only for a busy process, not for every share.
  rows.append({QStringLiteral("CPU"), cpuText(entry.cpu), ProcessRow::cpuColor(entry), true, std::nullopt});
  rows.append({QStringLiteral("Memory (RSS)"), memoryText(entry.rss), primary, true, std::nullopt});
  // These rows join when the detail arrives. The row count changes with them, so updateOverview()
  // rebuilds the card at that point.
  if (detail) {
    const QString unavailable = unavailableText(entry);
    rows.append({QStringLiteral("Threads"),
                 detail->threadCount ? QString::number(*detail->threadCount) : unavailable, primary, true,
                 std::nullopt});
    rows.append({QStringLiteral("CPU Time"), detail->cpuTime ? cpuTimeText(*detail->cpuTime) : unavailable, primary,
                 true, std::nullopt});
    // A missing nice value leaves its row out, unlike threads and CPU time, which show the
    // unavailable text.
    if (detail->nice) {
      rows.append({QStringLiteral("Nice"), QString::number(*detail->nice), primary, true, std::nullopt});
    }
  }
  return rows;
}

// Equal rows change nothing, rows that differ in plain texts are written into the existing
// widgets, and any other difference rebuilds the card. It relies on m_overviewValues holding one
// widget for each row of m_overviewRows, in the same order.
void ProcessInspectorView::updateOverview(const QList<OverviewRow>& rows) {
  if (rows == m_overviewRows) return;
  bool sameShape = rows.size() == m_overviewRows.size();
  // Having sameShape in the condition ends the loop at the first difference and, when the sizes
  // differ, keeps it from indexing past the end of the shorter list. A change of the CPU row's
  // colour also ends in a rebuild, since a value gets its colour when it is made.
  for (qsizetype i = 0; sameShape && i < rows.size(); ++i) {
    const OverviewRow& a = rows[i];
    const OverviewRow& b = m_overviewRows[i];
    // A link is rebuilt whenever it changes; a plain value only changes its text.
    sameShape = a.label == b.label && a.link == b.link && a.colour == b.colour && a.mono == b.mono &&
                (!a.link || a.text == b.text);
  }
  if (sameShape) {
    // Only texts changed (the uptime, the CPU share): keep the rows, and any text the user selected.
    for (qsizetype i = 0; i < rows.size(); ++i) {
      // When the uptime alone has moved on, one widget is written and the others are left
      // untouched.
      if (rows[i].text == m_overviewRows[i].text) continue;
      // A link with a new text has failed the shape test, so the widget reached here is an
      // InspectorValue.
      if (auto* value = qobject_cast<InspectorValue*>(m_overviewValues[i])) value->setText(rows[i].text);
    }
    m_overviewRows = rows;
    return;
  }
  m_overviewRows = rows;
  m_overview->clearRows();
  // clearRows() takes away the widgets these pointers refer to, so the list is emptied along with
  // it and refilled in row order.
  m_overviewValues.clear();
  for (const OverviewRow& row : rows) {
    QWidget* value = nullptr;
    if (row.link) {
      auto* link = new LinkButton(row.text);
      // Copied for the click handler, because row belongs to the caller's list.
      const qint32 target = *row.link;
      link->setSuffix(QStringLiteral(" (") + QString::number(target) + QLatin1Char(')'));
      connect(link, &QAbstractButton::clicked, this, [this, target] { select(target); });
      value = link;
    } else {
      value = new InspectorValue(row.text, row.colour, row.mono);
    }
    m_overviewValues.append(value);
    m_overview->addRow(new InspectorRow(row.label, value));
  }
}

void ProcessInspectorView::updateExecutable(const ProcessEntry& entry, const std::optional<ProcessDetail>& detail) {
  // The working directory waits with "…" for the detail, then shows it or the unavailable text.
  std::pair<QString, bool> workingDirectory{QStringLiteral("…"), false};
  // The bool says whether the string is a real path or a text shown in place of one.
  if (detail) {
    workingDirectory = detail->workingDirectory ? std::pair{*detail->workingDirectory, true}
                                                : std::pair{unavailableText(entry), false};
  }
  const auto shown = std::pair{entry.path, workingDirectory};
  // Keeps the rows, and any text selected in them, while neither path has changed. After forget()
  // the optional is empty and differs from any pair, so a new card gets its rows.
  if (m_executableShown == shown) return;
  m_executableShown = shown;
  m_executable->clearRows();
  m_executable->addRow(new PathRow(QStringLiteral("Path"), entry.path, QStringLiteral("Unknown"), entry.image));
  // The same string serves as the path when the flag is set and as the placeholder when it is not,
  // so "…" and the unavailable text get no buttons.
  m_executable->addRow(new PathRow(QStringLiteral("Working Directory"),
                                   workingDirectory.second ? std::optional<QString>(workingDirectory.first)
                                                           : std::nullopt,
                                   workingDirectory.first));
}

QString ProcessInspectorView::nameText() const {
  // Without a column, as in the empty states, the pointer is null and the name is empty.
  return m_name ? static_cast<const ElidedLine*>(m_name)->text() : QString();
}

QString ProcessInspectorView::summaryText() const {
  return m_summary ? static_cast<const ElidedLine*>(m_summary)->text() : QString();
}

// isVisible() would also be false while a parent is hidden; isHidden() reflects what update() set
// on the spinner itself.
bool ProcessInspectorView::isSpinning() const { return m_spinner && !m_spinner->isHidden(); }

// Puts a link's pid back behind its name, as its button has it in the suffix: a parent "bash" with
// pid 812 gives "bash (812)".
QList<QPair<QString, QString>> ProcessInspectorView::overviewRows() const {
  QList<QPair<QString, QString>> result;
  for (const OverviewRow& row : m_overviewRows)
    result.append({row.label, row.link ? row.text + QStringLiteral(" (") + QString::number(*row.link) + QLatin1Char(')')
                                       : row.text});
  return result;
}
