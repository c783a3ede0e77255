/*
 * Builds the window's content, a table and a detail pane for each mode between title bar and
 * footer, and keeps it in step with the store. A mode change or inspector toggle runs
 * followMode(), which picks the pages, fits the pane's width and creates or drops the Ask view.
 * Confirmations follow a separate loop: syncAlerts() compares the open alert with the store's
 * pending requests, presentNext() opens one alert at a time, and alertFinished() writes the answer
 * back and queues the next.
 */
#include "views/main/ContentView.h"

#include <QLabel>
#include <algorithm>
#include <QApplication>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/AlertDialog.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"
#include "viewmodels/ExplainStore.h"
#include "models/LaunchActionWords.h"
#include "views/launch/LaunchConfirmationTexts.h"
#include "views/launch/LaunchColumn.h"
#include "views/launch/LaunchItemDetailView.h"
#include "views/main/ReferenceCards.h"
#include "views/inspector/ProcessInspectorView.h"
#include "views/launch/LaunchItemsTableView.h"
#include "views/main/StatsFooterView.h"
#include "views/main/StoredFileNoticeBar.h"
#include "viewmodels/StoredFileNoticesModel.h"
#include "views/main/TitleBar.h"
#include "views/main/TitleSearchField.h"
#include "views/ports/PortDetailView.h"
#include "views/ports/PortsTableView.h"
#include "views/processes/ProcessQueryWarning.h"
#include "views/processes/ProcessColumn.h"
#include "views/processes/ProcessSearchEmptyState.h"
#include "views/processes/ProcessTableView.h"
#include "views/triage/FindingDetailView.h"
#include "views/triage/TriageView.h"

namespace {

// The view of a mode that is not built yet: its name on the app background.
QWidget* modePlaceholder(AppMode mode, const QColor& background) {
  auto* label = new QLabel(title(mode));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(Fonts::system(15, QFont::DemiBold));
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::WindowText, Theme::textTertiary());
  label->setPalette(palette);
  return label;
}

QWidget* emptyPane() {
  auto* pane = new QWidget;
  pane->setAutoFillBackground(true);
  QPalette palette = pane->palette();
  palette.setColor(QPalette::Window, Theme::bgPanel());
  pane->setPalette(palette);
  return pane;
}

}  // namespace

ContentView::ContentView(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgApp());
  setPalette(palette);

  m_titleBar = new TitleBar(m_store, this);

  // These widgets start without a parent. Adding them to a stack, splitter or layout hands them to
  // this view's widget tree, which deletes them.
  m_tables = new QStackedWidget;
  m_panes = new QStackedWidget;
  m_processTable = new ProcessTableView(m_store);
  m_processTable->setQueryWarning(new ProcessQueryWarning(m_store));
  m_processTable->setSearchEmptyState(new ProcessSearchEmptyState(m_store));
  // Not a widget, so no layout adopts it: it needs this view as its parent to be deleted.
  m_explain = new ExplainStore(ExplainServices::live(), std::nullopt, this);
  auto* inspector = new ProcessInspectorView(m_store);
  auto* portPane = new PortDetailView(m_store);
  auto* findingPane = new FindingDetailView(m_store);
  auto* launchPane = new LaunchItemDetailView(m_store);
  // The four panes are built ahead of the loop because this call takes them all at once.
  attachReferenceCards(m_store, *m_explain, *inspector, *portPane, *findingPane, *launchPane);
  for (AppMode mode : allAppModes()) {
    if (mode == AppMode::processes) {
      m_tables->addWidget(m_processTable);
      m_panes->addWidget(inspector);
    } else if (mode == AppMode::ports) {
      m_tables->addWidget(new PortsTableView(m_store));
      m_panes->addWidget(portPane);
    } else if (mode == AppMode::triage) {
      m_tables->addWidget(new TriageView(m_store));
      m_panes->addWidget(findingPane);
    } else if (mode == AppMode::launchAgents) {
      m_tables->addWidget(new LaunchItemsTableView(m_store));
      m_panes->addWidget(launchPane);
    } else if (mode == AppMode::ask) {
      // A lasting page for Ask, so that the view inside can come and go without disturbing the
      // stack's indexes.
      m_askHost = new QWidget;
      auto* host = new QVBoxLayout(m_askHost);
      host->setContentsMargins(0, 0, 0, 0);
      host->addWidget(modePlaceholder(mode, Theme::bgApp()));
      m_tables->addWidget(m_askHost);
      m_panes->addWidget(emptyPane());
    } else {
      m_tables->addWidget(modePlaceholder(mode, Theme::bgApp()));
      m_panes->addWidget(emptyPane());
    }
  }
  m_tables->setMinimumWidth(kTableMinWidth);
  m_panes->setMinimumWidth(kPaneMinWidth);
  m_panes->setMaximumWidth(kPaneMaxWidth);

  m_split = new QSplitter(Qt::Horizontal);
  // A drag stops at a child's minimum width and cannot fold it away, so the pane disappears only
  // through followMode() and a drag does not record a width of 0.
  m_split->setChildrenCollapsible(false);
  m_split->setHandleWidth(1);
  m_split->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }").arg(Theme::stroke().name()));
  m_split->addWidget(m_tables);
  m_split->addWidget(m_panes);
  m_split->setStretchFactor(0, 1);
  m_split->setStretchFactor(1, 0);
  // Room for both minimum widths and the handle of 1 between them.
  m_split->setMinimumWidth(kTableMinWidth + 1 + kPaneMinWidth);
  // Until the user drags, the table wants the room that shows all its columns at their widths.
  m_tableWanted = std::max(ProcessColumn::tableMinWidth(), LaunchColumn::tableMinWidth());
  // Only moving the handle emits this; the setSizes() in fitPane() does not. The wanted widths
  // therefore hold the user's last choice and not the widths a small window forced.
  connect(m_split, &QSplitter::splitterMoved, this, [this] {
    m_paneWanted = m_panes->width();
    m_tableWanted = m_tables->width();
  });

  m_footer = new StatsFooterView(m_store);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_titleBar);
  m_notices = new StoredFileNoticeBar(StoredFileNoticesModel::shared());
  layout->addWidget(m_notices);
  layout->addWidget(m_split, 1);
  layout->addWidget(m_footer);

  connect(m_titleBar, &TitleBar::inspectorToggleRequested, this, [this] { setShowInspector(!m_showInspector); });
  connect(&m_store, &ProcessListViewModel::modeChanged, this, [this] { followMode(); });
  connect(m_processTable, &ProcessTableView::rowsChanged, this, [this] { updateResultCount(); });
  connect(&m_store, &ProcessListViewModel::searchFocusRequestChanged, this,
          [this] { m_titleBar->searchField()->focusAtEnd(); });
  // The Ask view binds the same key to its own search while it is shown.
  m_findKey = new QShortcut(QKeySequence::Find, this);
  m_findKey->setContext(Qt::WindowShortcut);
  connect(m_findKey, &QShortcut::activated, this, [this] { m_titleBar->searchField()->focusSelectingAll(); });
  connect(m_titleBar->searchField(), &TitleSearchField::leaveRequested, this, [this] {
    if (QWidget* table = currentTable()) table->setFocus(Qt::OtherFocusReason);
  });
  connect(&m_store, &ProcessListViewModel::pendingKillChanged, this, [this] { syncAlerts(); });
  connect(&m_store, &ProcessListViewModel::pendingLaunchActionChanged, this, [this] { syncAlerts(); });
  connect(&m_store, &ProcessListViewModel::errorMessageChanged, this, [this] { syncAlerts(); });
  // Comes last because it touches the title bar, both stacks and the find key. No width is fitted
  // yet: fitPane() waits for the first show.
  followMode();
}

// Puts the notice directly below the stored-file bar, so a later notice lands above the earlier
// ones.
void ContentView::addNotice(QWidget* notice) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->insertWidget(column->indexOf(m_notices) + 1, notice);
}

QWidget* ContentView::currentTable() const { return m_tables->currentWidget(); }
QWidget* ContentView::currentPane() const { return isInspectorShown() ? m_panes->currentWidget() : nullptr; }

void ContentView::setShowInspector(bool show) {
  m_showInspector = show;
  m_titleBar->setInspectorShown(show);
  followMode();
}

// The user's choice in m_showInspector outlives a visit to Ask: the pane is merely held back there
// and returns with the next mode.
bool ContentView::isInspectorShown() const { return m_showInspector && m_store.mode() != AppMode::ask; }

void ContentView::followMode() {
  const int index = int(allAppModes().indexOf(m_store.mode()));
  m_tables->setCurrentIndex(index);
  m_panes->setCurrentIndex(index);
  // Page and visibility are settled before fitPane(), which gives up on a hidden pane and measures
  // the current page's minimum width.
  m_panes->setVisible(isInspectorShown());
  fitPane();
  // Two enabled shortcuts on the same key in one window are ambiguous to Qt, and neither would be
  // activated.
  if (m_findKey) m_findKey->setEnabled(m_store.mode() != AppMode::ask);
  followAsk();
  updateResultCount();
}

void ContentView::setAsk(AskStore* store, AskView::Hooks hooks) {
  m_ask = store;
  // Kept as a member because followAsk() builds a new view on each entry into Ask and needs the
  // hooks every time.
  m_askHooks = std::move(hooks);
  if (m_ask) {
    // The name placeholder gives way to the view.
    QLayoutItem* item = m_askHost->layout()->takeAt(0);
    if (item) delete item->widget();
    delete item;
  }
  delete m_askView;
  followAsk();
}

// Makes the Ask view exist only while its mode is shown. Whatever should survive a change of mode
// must live outside the view, in the store for instance. Without a store the placeholder stays.
void ContentView::followAsk() {
  if (!m_ask) return;
  const bool shown = m_store.mode() == AppMode::ask;
  if (shown && !m_askView) {
    m_askView = new AskView(m_store, *m_ask, m_askHooks);
    m_askHost->layout()->addWidget(m_askView);
  } else if (!shown && m_askView) {
    // Later: a click inside the view (a process chip in an answer) is what may have left the mode.
    AskView* view = m_askView;
    // Cleared at once, although the old view lives on until the event loop deletes it: a quick
    // return to Ask then finds no view and builds a new one.
    m_askView = nullptr;
    m_askHost->layout()->removeWidget(view);
    view->hide();
    view->deleteLater();
  }
}

void ContentView::updateResultCount() {
  // Only the Processes view counts, and only it works its visible rows out.
  if (m_store.mode() == AppMode::processes)
    m_titleBar->setResultCount(int(m_processTable->rows().size()));
  else
    m_titleBar->setResultCount(std::nullopt);
}

void ContentView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first fit waits for a show with a real width. Until m_sizedPane is set, fitPane() returns
  // without touching the splitter.
  if (!m_sizedPane && width() > 0) {
    m_sizedPane = true;
    fitPane();
  }
  // Runs on every show, not just the first.
  m_store.start();
  // Picks up requests that arrived while the view was hidden, when presentNext() refuses to open
  // an alert.
  syncAlerts();
}

void ContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitPane();
}

// Gives the table its wanted width first and the pane the rest, within limits. Say the table wants
// 800 and the pane may go from 300 to 420: a total of 1200 gives the pane 400, 1000 leaves it at
// 300 with 700 for the table, and 1400 stops it at 420 with 980 for the table.
void ContentView::fitPane() {
  if (!m_sizedPane || m_panes->isHidden()) return;
  const int total = m_split->width() - m_split->handleWidth();
  // No narrower than the pane's own content stays whole (the launch pane's buttons).
  const int wanted = std::max(kPaneMinWidth, m_paneWanted);
  // std::clamp needs a lower bound no higher than the upper one. The max() above keeps wanted at
  // kPaneMinWidth or more, and least is itself capped at wanted, so both calls meet that.
  const int least = std::clamp(m_panes->currentWidget()->minimumSizeHint().width(), kPaneMinWidth, wanted);
  const int pane = std::clamp(total - m_tableWanted, least, wanted);
  // Sizes already right are left alone, which spares the splitter a new layout on each resize.
  if (pane != m_split->sizes().value(1)) m_split->setSizes({std::max(kTableMinWidth, total - pane), pane});
}

// ---------------------------------------------------------------------------------------------
// Confirmations

QString ContentView::killTitle(const std::optional<KillRequest>& request) {
  if (!request) return {};
  return (request->force ? QStringLiteral("Force quit ") : QStringLiteral("Terminate ")) + request->name +
         QStringLiteral("?");
}

QString ContentView::killMessage(const KillRequest& request) {
  // The bracket stays open here and each ending closes it: name sh and PID 42 give "sh (PID 42)
  // will be asked to quit with SIGTERM."
  const QString head = request.name + QStringLiteral(" (PID ") + QString::number(request.pid);
  if (request.force)
    return head + QStringLiteral(") will be killed immediately with SIGKILL. Unsaved data will be lost.");
  return head + QStringLiteral(") will be asked to quit with SIGTERM.");
}

QString ContentView::launchActionTitle(const std::optional<LaunchActionRequest>& request) {
  if (!request) return {};
  return LaunchConfirmationTexts::title(*request);
}

QString ContentView::launchActionMessage(const LaunchActionRequest& request, quint32 myUID) {
  return LaunchConfirmationTexts::message(request, myUID);
}

QString ContentView::launchRemovalMessage(const LaunchItem& item, quint32 myUID) {
  return LaunchConfirmationTexts::removalMessage(item, LaunchUnitFacts::fromItem(item), myUID);
}

AlertDialog::Spec ContentView::killAlert(const KillRequest& request) {
  AlertDialog::Spec spec;
  spec.title = killTitle(request);
  spec.message = killMessage(request);
  spec.outside = {request.name};
  spec.confirm = request.force ? QStringLiteral("Force Quit") : QStringLiteral("Terminate");
  return spec;
}

AlertDialog::Spec ContentView::launchAlert(const LaunchActionRequest& request, quint32 myUID) {
  const LaunchItem& item = request.item;
  AlertDialog::Spec spec;
  spec.title = launchActionTitle(request);
  spec.message = launchActionMessage(request, myUID);
  spec.outside = {item.label, item.plistPath, item.program.value_or(QString())};
  spec.confirm = launchActionWord(request.action);
  return spec;
}

AlertDialog::Spec ContentView::failureAlert(const QString& message, const QStringList& outside, bool warning) {
  AlertDialog::Spec spec;
  // An action that succeeded can still carry what the tool warned of.
  spec.title = warning ? QStringLiteral("Done, with a Warning") : QStringLiteral("Action Failed");
  spec.message = message;
  spec.outside = outside;
  // No confirm text is set: there is nothing to agree to, and alertFinished() only clears the
  // message.
  spec.cancel = QStringLiteral("OK");
  spec.icon = warning ? AlertDialog::Icon::warning : AlertDialog::Icon::critical;
  return spec;
}

// An alert without a confirm button offers its cancel button instead; null means that no alert is
// open.
QAbstractButton* ContentView::alertConfirmButton() const {
  if (!m_alert) return nullptr;
  return m_alert->confirmButton() ? m_alert->confirmButton() : m_alert->cancelButton();
}

// Runs on every change of a pending request or error. An open alert is stale when its request is
// gone or carries another id, so a replacement closes it even if the wording is the same. Errors
// have no id: a changed message is put into the open alert, and only a cleared one closes it.
void ContentView::syncAlerts() {
  if (m_alert) {
    bool stale = false;
    switch (m_alertKind) {
      case Alert::kill:
        stale = !m_store.pendingKill() || m_store.pendingKill()->id != m_shownKill->id;
        break;
      case Alert::launch:
        stale = !m_store.pendingLaunchAction() || m_store.pendingLaunchAction()->id != m_shownLaunch->id;
        break;
      case Alert::error:
        if (!m_store.errorMessage()) {
          stale = true;
        } else {
          m_alert->setMessage(*m_store.errorMessage(), m_store.errorOutside());
        }
        break;
      case Alert::none: break;
    }
    if (!stale) return;
    // The store moved on: this alert goes without clearing anything.
    m_alertClosedByStore = true;
    // done() emits finished() before it returns, so alertFinished() runs inside this call and the
    // flag must already be set.
    m_alert->done(QDialog::Rejected);
    return;
  }
  presentNext();
}

// Opens at most one alert, and none while the view is hidden. A kill goes before a launch action,
// and an error comes last; what is passed over stays in the store for a later round.
void ContentView::presentNext() {
  if (m_alert || !isVisible()) return;
  m_alertClosedByStore = false;
  m_shownKill.reset();
  m_shownLaunch.reset();
  AlertDialog* box = nullptr;
  if (m_store.pendingKill()) {
    // A copy, so that the answer applies to the request the user was shown even if the store's own
    // has changed since.
    const KillRequest request = *m_store.pendingKill();
    m_alertKind = Alert::kill;
    m_shownKill = request;
    box = new AlertDialog(killAlert(request), this);
  } else if (m_store.pendingLaunchAction()) {
    const LaunchActionRequest request = *m_store.pendingLaunchAction();
    m_alertKind = Alert::launch;
    m_shownLaunch = request;
    box = new AlertDialog(launchAlert(request, m_store.myUID()), this);
  } else if (m_store.errorMessage()) {
    m_alertKind = Alert::error;
    // A failure of something done in another of the application's windows (the settings window's
    // notification switch) is told there, without raising this window over it.
    QWidget* host = QApplication::activeWindow();
    // With no active window, this window or a dialog active, the alert belongs to this view; only
    // another window that is not a dialog becomes its host.
    if (!host || host == window() || qobject_cast<QDialog*>(host)) host = this;
    box = new AlertDialog(failureAlert(*m_store.errorMessage(), m_store.errorOutside(), m_store.errorIsWarning()), host);
  } else {
    m_alertKind = Alert::none;
    return;
  }
  m_alert = box;
  connect(box, &QDialog::finished, this, [this] { alertFinished(); });
  // Returns immediately; the answer arrives through finished(), connected just before.
  box->open();
}

void ContentView::alertFinished() {
  AlertDialog* box = m_alert;
  const Alert kind = m_alertKind;
  // An alert with nothing but an OK button never counts as confirmed.
  const bool confirmed = box && box->confirmButton() && box->confirmed();
  const bool byStore = m_alertClosedByStore;
  m_alert = nullptr;
  m_alertKind = Alert::none;
  // When the store closed the alert, nobody answered it, and a newer request may already be
  // pending: nothing is carried out or cleared.
  if (!byStore) {
    switch (kind) {
      case Alert::kill:
        if (confirmed) m_store.confirmKill(*m_shownKill);
        // Closing by any button clears the request, once.
        if (m_store.pendingKill() && m_store.pendingKill()->id == m_shownKill->id) m_store.setPendingKill(std::nullopt);
        break;
      case Alert::launch:
        if (confirmed) {
          m_store.setPendingLaunchAction(std::nullopt);
          m_store.performLaunchAction(m_shownLaunch->action, m_shownLaunch->item);
        } else if (m_store.pendingLaunchAction() && m_store.pendingLaunchAction()->id == m_shownLaunch->id) {
          m_store.setPendingLaunchAction(std::nullopt);
        }
        break;
      case Alert::error:
        // With no id to compare, closing the alert clears whatever message the store holds, which
        // syncAlerts() has kept on show.
        if (m_store.errorMessage()) m_store.setErrorMessage(std::nullopt);
        break;
      case Alert::none: break;
    }
  }
  // Whatever else is pending comes next, after this alert has gone.
  QTimer::singleShot(0, this, [this] { presentNext(); });
}
