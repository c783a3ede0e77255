// The main window's menus open, and the process list after a refresh that brought busier
// processes to the top.
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "ShotMachine.h"
#include "ShotRegistry.h"
#include "ShotStore.h"
#include "platform/linux/NoUpdater.h"
#include "viewmodels/ProcessListViewModel.h"
#include "viewmodels/UpdaterState.h"
#include "views/main/CheckForUpdatesAction.h"
#include "views/main/ContentView.h"
#include "views/main/IconButton.h"
#include "views/main/MainWindow.h"
#include "views/main/TitleBar.h"

namespace {

// A popup menu drawn into the window under the button that opens it (a popup is a window of its
// own, which a grab of the main window would not show).
class MenuPicture : public QLabel {
 public:
  MenuPicture(QMenu* menu, QWidget* button, QWidget* window, bool rightAligned)
      : QLabel(window), m_menu(menu), m_button(button), m_rightAligned(rightAligned) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
      QTimer::singleShot(0, this, [this] { place(); });
    return QLabel::eventFilter(watched, event);
  }

 private:
  void place() {
    Q_EMIT m_menu->aboutToShow();
    m_menu->ensurePolished();
    m_menu->resize(m_menu->sizeHint());
    setPixmap(m_menu->grab());
    resize(m_menu->size());
    const QPoint below = m_button->mapTo(parentWidget(), QPoint(0, m_button->height() + 4));
    const int x = m_rightAligned ? below.x() + m_button->width() - width() : below.x();
    // Kept inside the window, as a popup is kept on its screen.
    move(std::clamp(x, 0, std::max(0, parentWidget()->width() - width() - 4)), below.y());
    raise();
    show();
  }

  QMenu* m_menu;
  QWidget* m_button;
  bool m_rightAligned;
};

// A main window as the application makes it: its menu with the application's entries.
MainWindow* window(ProcessListViewModel* store) {
  auto* main = new MainWindow(*store);
  store->setParent(main);
  TitleBar* bar = main->content()->titleBar();
  auto* updates = new UpdaterState(std::make_shared<NoUpdater>(), false, main);
  bar->addMenuAction(new CheckForUpdatesAction(*updates, bar));
  QObject::connect(bar, &TitleBar::settingsRequested, bar, [] {});
  QObject::connect(bar, &TitleBar::quitRequested, bar, [] {});
  return main;
}

QWidget* mainMenu() {
  MainWindow* main = window(ShotStore::fixture(nullptr));
  TitleBar* bar = main->content()->titleBar();
  new MenuPicture(bar->mainMenu(), bar->menuButton(), main, true);
  return main;
}

QWidget* filterMenu() {
  ProcessListViewModel* store = ShotStore::fixture(nullptr);
  store->setOnlyMine(true);
  store->setGroupMode(GroupMode::app);
  MainWindow* main = window(store);
  TitleBar* bar = main->content()->titleBar();
  new MenuPicture(bar->filterMenu(), bar->filterButton(), main, false);
  return main;
}

// Ten build jobs, idle when the window opens; once it shows they become the busiest processes.
QWidget* afterRefresh() {
  auto busy = std::make_shared<bool>(false);
  ProcessListViewModel* store = ShotStore::changingFixture(nullptr, 24, [busy] {
    QList<ProcessEntry> jobs;
    for (int i = 0; i < 10; ++i) {
      ProcessEntry e;
      e.pid = 5100 + i;
      e.ppid = 3200;
      e.uid = 1000;
      e.user = QStringLiteral("me");
      e.name = QStringLiteral("cc1plus");
      e.path = QStringLiteral("/usr/lib/gcc/x86_64-linux-gnu/12/cc1plus");
      e.cpu = *busy ? 99.0 - i * 1.5 : 0.0;
      e.rss = quint64(180 + 7 * i) << 20;
      e.startTime = QDateTime::fromSecsSinceEpoch(1'800'000'000 - 40 - i, Qt::UTC);
      e.isAccessible = true;
      jobs.append(e);
    }
    return jobs;
  });
  store->setInterval(RefreshInterval::paused);
  MainWindow* main = window(store);
  // Once the window shows its list at the top: the jobs get busy, and one refresh lands.
  QTimer::singleShot(0, main, [store, busy] {
    *busy = true;
    // The window's own first refresh may still run (and skip this one): two in a row.
    ShotMachine::refreshOnce(*store);
    ShotMachine::refreshOnce(*store);
  });
  return main;
}

[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("main-menu"), QStringLiteral("the main window with its main menu open"), mainMenu});
  ShotRegistry::add({QStringLiteral("main-filter-menu"),
                     QStringLiteral("the main window with the filters menu open, a filter on, grouped by app"),
                     filterMenu});
  ShotRegistry::add({QStringLiteral("main-refreshed"),
                     QStringLiteral("the process list at the top after a refresh that made ten processes the busiest"),
                     afterRefresh});
  return true;
}();

}  // namespace
