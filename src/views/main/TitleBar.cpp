/*
 * Builds the window's top row and keeps its controls in step with the store. Clicks go straight to
 * the store or out as signals for the window to act on; the store's change signals come back
 * through one method that refreshes the pill, the filter dot and the visibility of buttons, then
 * refits the widths. The two menus are built once, inside the constructor, and need their buttons
 * to exist first. Width handling has two modes, equal side frames or content-sized sides, chosen
 * again on each resize and store change.
 */
#include "views/main/TitleBar.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QShortcut>

#include "models/GroupMode.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/PillLabel.h"
#include "views/kit/Theme.h"
#include "views/main/IconButton.h"
#include "views/main/ModeSwitcher.h"
#include "views/main/TitleSearchField.h"

namespace {

// A button that is the live pill: the whole rounded pill reacts to clicks.
class PillButton : public QAbstractButton {
 public:
  // Takes over the label as a child and lets the mouse pass through it, so that presses land on
  // the button and not on the label covering it.
  PillButton(LivePillLabel* label, QWidget* parent) : QAbstractButton(parent), m_label(label) {
    label->setParent(this);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return m_label->sizeHint(); }
  // Call after the label's content changes: the button's size hint is the label's, so both are
  // resized from the new hint and the parent layout is told.
  void refit() {
    m_label->resize(m_label->sizeHint());
    updateGeometry();
    resize(sizeHint());
  }

 protected:
  // The label child draws the whole pill, and the base class leaves this method pure virtual, so
  // an empty body is needed.
  void paintEvent(QPaintEvent*) override {}
  void resizeEvent(QResizeEvent*) override { m_label->setGeometry(rect()); }

 private:
  LivePillLabel* m_label;
};

QString groupingTitle(GroupMode mode) {
  switch (mode) {
    case GroupMode::none: return QStringLiteral("None");
    case GroupMode::app: return QStringLiteral("By App");
    case GroupMode::ancestor: return QStringLiteral("By Ancestor");
  }
  // Reached only by a value outside the three enumerators.
  return {};
}

}  // namespace

TitleBar::TitleBar(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  setFixedHeight(kHeight);
  // Qt skips clearing the background, so paintEvent must fill the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);

  m_leading = new QWidget(this);
  auto* leading = new QHBoxLayout(m_leading);
  leading->setContentsMargins(0, 0, 0, 0);
  leading->setSpacing(0);
  m_modes = new ModeSwitcher(m_store, m_leading);
  leading->addWidget(m_modes);
  leading->addStretch();

  m_search = new TitleSearchField(m_store, this);

  m_trailing = new QWidget(this);
  auto* trailing = new QHBoxLayout(m_trailing);
  trailing->setContentsMargins(0, 0, 0, 0);
  trailing->setSpacing(6);
  trailing->addStretch();
  // The badge exists only for user ID 0; otherwise rootPill() returns null.
  if (m_store.myUID() == 0) {
    m_root = new RootPillLabel(m_trailing);
    m_root->setToolTip(QStringLiteral("Quorvane is running as root: every process is readable and killable"));
    trailing->addWidget(m_root);
  }
  m_liveLabel = new LivePillLabel(m_store.isLive(), label(m_store.interval()));
  m_live = new PillButton(m_liveLabel, m_trailing);
  connect(m_live, &QAbstractButton::clicked, &m_store, [this] { m_store.togglePause(); });
  trailing->addWidget(m_live);

  m_filter = new IconButton(QStringLiteral("line.3.horizontal.decrease"), Theme::textSecondary(), 15, m_trailing);
  m_filter->setToolTip(QStringLiteral("Filters and grouping"));
  buildFilterMenu();
  trailing->addWidget(m_filter);

  m_refresh = new IconButton(QStringLiteral("arrow.clockwise"), Theme::textSecondary(), 15, m_trailing);
  m_refresh->setToolTip(QStringLiteral("Refresh now"));
  connect(m_refresh, &QAbstractButton::clicked, &m_store, [this] { m_store.refresh(); });
  trailing->addWidget(m_refresh);

  m_inspector = new IconButton(QStringLiteral("sidebar.right"), Theme::accent(), 15, m_trailing);
  m_inspector->setAccessibleName(QStringLiteral("Toggle Inspector"));
  connect(m_inspector, &QAbstractButton::clicked, this, &TitleBar::inspectorToggleRequested);
  trailing->addWidget(m_inspector);

  // The desktop's usual main menu, at the far right: the application's commands.
  m_menuButton = new IconButton(QStringLiteral("line.3.horizontal"), Theme::textSecondary(), 15, m_trailing);
  m_menuButton->setToolTip(QStringLiteral("Main menu"));
  m_menuButton->setAccessibleName(QStringLiteral("Main Menu"));
  buildMainMenu();
  trailing->addWidget(m_menuButton);
  m_inspectorShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), this);
  m_inspectorShortcut->setContext(Qt::WindowShortcut);
  connect(m_inspectorShortcut, &QShortcut::activated, this, &TitleBar::inspectorToggleRequested);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 0, 18, 0);
  row->setSpacing(0);
  row->addWidget(m_leading);
  // Two equal stretching gaps, at least 12 px each, centre the search field when both sides have
  // the same width.
  row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  row->addWidget(m_search);
  row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  row->addWidget(m_trailing);

  // The four signals share one signature, so a single loop can connect them to the same refresh.
  for (auto signal : {&ProcessListViewModel::intervalChanged, &ProcessListViewModel::modeChanged,
                      &ProcessListViewModel::onlyMineChanged, &ProcessListViewModel::onlyListeningChanged})
    connect(&m_store, signal, this, [this] { followStore(); });
  // The signals report later changes only, so the starting state is applied by hand.
  followStore();
  setInspectorShown(true);
}

void TitleBar::buildFilterMenu() {
  m_menu = new QMenu(this);
  QAction* mine = m_menu->addAction(QStringLiteral("Only My Processes"));
  mine->setCheckable(true);
  // toggled also fires when aboutToShow below changes the check mark; that writes back the value
  // just read from the store.
  connect(mine, &QAction::toggled, &m_store, [this](bool on) { m_store.setOnlyMine(on); });
  QAction* listening = m_menu->addAction(QStringLiteral("Only Listening"));
  listening->setCheckable(true);
  connect(listening, &QAction::toggled, &m_store, [this](bool on) { m_store.setOnlyListening(on); });
  m_menu->addSeparator();
  QMenu* grouping = m_menu->addMenu(QStringLiteral("Grouping"));
  auto* choices = new QActionGroup(grouping);
  choices->setExclusive(true);
  QList<QPair<GroupMode, QAction*>> groupActions;
  for (GroupMode mode : allGroupModes()) {
    QAction* action = grouping->addAction(groupingTitle(mode));
    action->setCheckable(true);
    choices->addAction(action);
    // triggered, unlike toggled, stays silent on setChecked, so syncing the marks on opening does
    // not set the group mode.
    connect(action, &QAction::triggered, &m_store, [this, mode] { m_store.setGroupMode(mode); });
    groupActions.append({mode, action});
  }
  // Check marks are read from the store each time the menu opens, so changes made elsewhere need
  // no tracking while it is closed.
  connect(m_menu, &QMenu::aboutToShow, this, [this, mine, listening, groupActions] {
    mine->setChecked(m_store.onlyMine());
    listening->setChecked(m_store.onlyListening());
    for (const auto& [mode, action] : groupActions) action->setChecked(mode == m_store.groupMode());
  });
  connect(m_filter, &QAbstractButton::clicked, this, [this] {
    m_menu->popup(m_filter->mapToGlobal(QPoint(0, m_filter->height() + 4)));
  });
}

void TitleBar::buildMainMenu() {
  m_mainMenu = new QMenu(this);
  // Shortcuts show beside every entry, as in a menu bar.
  const auto command = [this](QAction* action) {
    action->setShortcutVisibleInContextMenu(true);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);  // so the shortcut works while the menu is closed
  };
  m_settings = m_mainMenu->addAction(QStringLiteral("Settings…"));
  m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  command(m_settings);
  connect(m_settings, &QAction::triggered, this, &TitleBar::settingsRequested);
  // The two separators are insertion points: window commands go before the first, application
  // entries before the second. With A added as a command and B as an entry, the menu reads
  // Settings, A, separator, B, separator, Quit.
  m_commandsEnd = m_mainMenu->addSeparator();
  m_quitStart = m_mainMenu->addSeparator();
  m_quit = m_mainMenu->addAction(QStringLiteral("Quit"));
  m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  command(m_quit);
  connect(m_quit, &QAction::triggered, this, &TitleBar::quitRequested);
  // Nothing listening means there is no settings window to open and no application to quit.
  m_settings->setEnabled(isSignalConnected(QMetaMethod::fromSignal(&TitleBar::settingsRequested)));
  m_quit->setEnabled(isSignalConnected(QMetaMethod::fromSignal(&TitleBar::quitRequested)));
  connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
    // Right-aligned under the button, as the menu sits at the window's right edge.
    const QSize size = m_mainMenu->sizeHint();
    // With a 30 px button and a 200 px menu, x is -170, which puts the menu's right edge under the
    // button's.
    m_mainMenu->popup(m_menuButton->mapToGlobal(QPoint(m_menuButton->width() - size.width(), m_menuButton->height() + 4)));
  });
}

void TitleBar::addMenuCommand(QAction* action) {
  // Inserting before the separator keeps commands in the order they were added. The menu does not
  // take ownership of the action.
  m_mainMenu->insertAction(m_commandsEnd, action);
  action->setShortcutVisibleInContextMenu(true);
  addAction(action);
}

void TitleBar::addMenuAction(QAction* action) {
  m_mainMenu->insertAction(m_quitStart, action);
  action->setShortcutVisibleInContextMenu(true);
  // Adding it to the bar as well lets its shortcut work while the menu is closed; its shortcut
  // context stays as the caller set it.
  addAction(action);
}

// Qt calls this on each new connection, which is how the two entries become enabled after
// construction. The null checks cover a connection made before the menu is built.
void TitleBar::connectNotify(const QMetaMethod& signal) {
  QWidget::connectNotify(signal);
  if (signal == QMetaMethod::fromSignal(&TitleBar::settingsRequested) && m_settings) m_settings->setEnabled(true);
  if (signal == QMetaMethod::fromSignal(&TitleBar::quitRequested) && m_quit) m_quit->setEnabled(true);
}

void TitleBar::setResultCount(std::optional<int> count) { m_search->setResultCount(count); }

// Updates only the button's look. A click merely emits the request, so the owner has to call this
// once the pane has really changed.
void TitleBar::setInspectorShown(bool shown) {
  m_inspectorShown = shown;
  m_inspector->setTint(shown ? Theme::accent() : Theme::textSecondary());
  m_inspector->setToolTip(shown ? QStringLiteral("Hide inspector") : QStringLiteral("Show inspector"));
}

void TitleBar::followStore() {
  // The state goes in before the refit, which measures the label.
  m_liveLabel->setState(m_store.isLive(), label(m_store.interval()));
  // The cast holds because m_live is only ever assigned a PillButton.
  static_cast<PillButton*>(m_live)->refit();
  m_live->setToolTip(m_store.isLive() ? QStringLiteral("Pause live updates") : QStringLiteral("Resume live updates"));
  // Either filter lights the dot; grouping does not count.
  m_filter->setDot(m_store.onlyMine() || m_store.onlyListening() ? Theme::warn() : QColor());
  // The detail pane and its shortcut do not exist in the Ask view.
  const bool ask = m_store.mode() == AppMode::ask;
  m_inspector->setVisible(!ask);
  // The filters and the grouping act on the process list only.
  m_filter->setVisible(m_store.mode() == AppMode::processes);
  // Hiding the button would not stop the key sequence, so the shortcut is switched off separately.
  m_inspectorShortcut->setEnabled(!ask);
  // Buttons shown or hidden above change the width the trailing group needs.
  fitLayout();
}

void TitleBar::fitLayout() {
  // 36 is the row's left and right margins of 18 px. If the search field's hint were 300, the wide
  // layout would need 900 + 24 + 300 = 1224, so a bar at least 1260 px wide.
  const int room = width() - 36;
  const int wideIdeal = 2 * kSideFrame + 2 * 12 + m_search->sizeHint().width();
  m_wide = room >= wideIdeal;
  if (m_wide) {
    m_leading->setFixedWidth(kSideFrame);
    m_trailing->setFixedWidth(kSideFrame);
  } else {
    // Too narrow for equal frames: each side shrinks to its content, and the search field may sit
    // off centre.
    m_leading->setFixedWidth(m_modes->sizeHint().width());
    m_trailing->setMinimumWidth(0);
    m_trailing->setMaximumWidth(QWIDGETSIZE_MAX);
    m_trailing->setFixedWidth(m_trailing->layout()->sizeHint().width());
  }
}

void TitleBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitLayout();
}

void TitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::bgPanel());
  // The bottom pixel row is drawn over the fill as a dividing line.
  p.fillRect(QRectF(0, height() - 1, width(), 1), Theme::stroke());
}
