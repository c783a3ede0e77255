#pragma once

#include <QWidget>
#include <optional>

class IconButton;
class LivePillLabel;
class ModeSwitcher;
class ProcessListViewModel;
class QAbstractButton;
class QAction;
class QActionGroup;
class QHBoxLayout;
class QMenu;
class QShortcut;
class RootPillLabel;
class TitleSearchField;

// The top row of the main window: the view switcher, the search field and the trailing controls
// (root badge, live pill, filters menu, refresh, detail-pane toggle, main menu). Native window decorations
// sit above it, so it keeps no room for window buttons of its own.
class TitleBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 52;
  static constexpr int kSideFrame = 450;

  explicit TitleBar(ProcessListViewModel& model, QWidget* parent = nullptr);

  void setResultCount(std::optional<int> count);
  void setInspectorShown(bool shown);

  // Whether the side groups sit in their 450 px frames (the search field centred in the window).
  bool isWideLayout() const { return m_wide; }

  ModeSwitcher* modeSwitcher() const { return m_modes; }
  TitleSearchField* searchField() const { return m_search; }
  QAbstractButton* livePill() const { return m_live; }
  RootPillLabel* rootPill() const { return m_root; }
  IconButton* filterButton() const { return m_filter; }
  QMenu* filterMenu() const { return m_menu; }
  IconButton* refreshButton() const { return m_refresh; }
  IconButton* inspectorButton() const { return m_inspector; }
  QShortcut* inspectorShortcut() const { return m_inspectorShortcut; }
  IconButton* menuButton() const { return m_menuButton; }
  // The main menu: "Settings…", the window's commands, the application's entries, "Quit".
  QMenu* mainMenu() const { return m_mainMenu; }
  // "Settings…" (Ctrl+,) and "Quit" (Ctrl+Q), each enabled once something listens to its signal.
  QAction* settingsAction() const { return m_settings; }
  QAction* quitAction() const { return m_quit; }
  // Adds a command of the window ("Refresh Now", the chats sidebar) to the main menu, below "Settings…".
  void addMenuCommand(QAction* action);
  // Adds an application entry ("Check for Updates…") to the main menu, above "Quit".
  void addMenuAction(QAction* action);

 Q_SIGNALS:
  void inspectorToggleRequested();
  void settingsRequested();
  void quitRequested();

 protected:
  void connectNotify(const QMetaMethod& signal) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildFilterMenu();
  void buildMainMenu();
  void followStore();
  void fitLayout();

  ProcessListViewModel& m_store;
  QWidget* m_leading = nullptr;
  QWidget* m_trailing = nullptr;
  ModeSwitcher* m_modes = nullptr;
  TitleSearchField* m_search = nullptr;
  RootPillLabel* m_root = nullptr;
  QAbstractButton* m_live = nullptr;
  LivePillLabel* m_liveLabel = nullptr;
  IconButton* m_filter = nullptr;
  QMenu* m_menu = nullptr;
  IconButton* m_refresh = nullptr;
  IconButton* m_inspector = nullptr;
  QShortcut* m_inspectorShortcut = nullptr;
  IconButton* m_menuButton = nullptr;
  QMenu* m_mainMenu = nullptr;
  QAction* m_settings = nullptr;
  QAction* m_commandsEnd = nullptr;
  QAction* m_quitStart = nullptr;
  QAction* m_quit = nullptr;
  bool m_inspectorShown = true;
  bool m_wide = false;
};
