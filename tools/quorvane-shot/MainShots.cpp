// The main window over a canned machine or this one, and the statistics footer in its tabs.
#include <QSet>

#include "ShotRegistry.h"
#include "ShotStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/main/MainWindow.h"
#include "views/main/StatsFooterView.h"

namespace {

// The window owns the store it shows, and deletes it after itself.
QWidget* window(ProcessListViewModel* store) {
  // MainWindow takes the store by reference, so the store has to exist first and stay alive as
  // long as the window does.
  auto* main = new MainWindow(*store);
  // Qt deletes children in the order they were added, so parenting the store after the constructor
  // has run puts it behind the children that the constructor added.
  store->setParent(main);
  return main;
}

// Runs prepare on the store before the window is built, so the window's constructor already finds
// the mode, filters and selection in place. An empty std::function would throw here, so each
// caller passes a lambda.
QWidget* fixtureWindow(const std::function<void(ProcessListViewModel&)>& prepare) {
  ProcessListViewModel* store = ShotStore::fixture(nullptr);
  prepare(*store);
  return window(store);
}

// Builds the footer alone, without a main window around it. The tab is chosen before the view is
// constructed, and the view then becomes the store's owner, as the window does above.
QWidget* footer(StatsTab tab) {
  ProcessListViewModel* store = ShotStore::fixture(nullptr, 40);
  store->setStatsTab(tab);
  auto* view = new StatsFooterView(*store);
  store->setParent(view);
  return view;
}

// The lambda runs while static objects are initialised, which is how the shots get registered
// without anyone calling into this file. It only hands over builders and creates no widget,
// because a QWidget needs a QApplication and none exists that early. Nothing outside can refer to
// this constant, so in a static library the linker could drop the whole object file and its shots
// with it.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("main"), QStringLiteral("the main window, Processes view, a canned Debian desktop, node selected"), [] {
                       return fixtureWindow([](ProcessListViewModel& s) { s.setSelection(3044); });
                     }});
  ShotRegistry::add({QStringLiteral("main-live"), QStringLiteral("the main window, Processes view, this machine"),
                     [] { return window(ShotStore::live(nullptr)); }});
  ShotRegistry::add({QStringLiteral("main-grouped"),
                     QStringLiteral("the main window grouped by app, Firefox and Terminal expanded, a Firefox process "
                                    "selected: the terminal's shells are groups of their own"),
                     [] {
                       return fixtureWindow([](ProcessListViewModel& s) {
                         s.setGroupMode(GroupMode::app);
                         // The part after "app:" is a desktop entry id, the same ids that
                         // ShotMachine::application writes its entries under. A misspelt key would
                         // match no group and leave it collapsed.
                         s.setExpandedGroups({QStringLiteral("app:firefox"), QStringLiteral("app:org.gnome.Terminal")});
                         s.setSelection(2131);
                       });
                     }});
  ShotRegistry::add({QStringLiteral("main-grouped-ancestor"),
                     QStringLiteral("the main window grouped by ancestor, Firefox and Terminal expanded: the terminal's "
                                    "shells and what they run join the terminal"),
                     [] {
                       return fixtureWindow([](ProcessListViewModel& s) {
                         s.setGroupMode(GroupMode::ancestor);
                         s.setExpandedGroups({QStringLiteral("app:firefox"), QStringLiteral("app:org.gnome.Terminal")});
                         // ShotMachine::application places 3260 in the vte-spawn scope, apart from
                         // the terminal server 3200, so the selected row is one that this mode
                         // moves into the terminal's group.
                         s.setSelection(3260);
                       });
                     }});
  ShotRegistry::add({QStringLiteral("main-nomatch"), QStringLiteral("the main window with a search that matches nothing"),
                     [] {
                       return fixtureWindow(
                           [](ProcessListViewModel& s) { s.setSearchText(QStringLiteral("name:nosuchprocess")); });
                     }});
  ShotRegistry::add({QStringLiteral("main-ports"), QStringLiteral("the main window in the Ports view, the canned machine's listeners, none selected"), [] {
                       return fixtureWindow([](ProcessListViewModel& s) {
                         s.setMode(AppMode::ports);
                         // Restricts the view to listeners. The search shot below doesn't set this
                         // filter and relies on its text alone to empty the table.
                         s.setOnlyListening(true);
                       });
                     }});
  ShotRegistry::add({QStringLiteral("main-ports-search"),
                     QStringLiteral("the main window in the Ports view emptied by a search typed in another view"), [] {
                       return fixtureWindow([](ProcessListViewModel& s) {
                         s.setMode(AppMode::ports);
                         s.setSearchText(QStringLiteral("bash"));
                       });
                     }});
  ShotRegistry::add({QStringLiteral("footer-cpu"), QStringLiteral("the statistics footer, CPU tab (size 1200x96)"),
                     [] { return footer(StatsTab::cpu); }});
  ShotRegistry::add({QStringLiteral("footer-memory"), QStringLiteral("the statistics footer, Memory tab (size 1200x96)"),
                     [] { return footer(StatsTab::memory); }});
  ShotRegistry::add({QStringLiteral("footer-disk"), QStringLiteral("the statistics footer, Disk tab (size 1200x96)"),
                     [] { return footer(StatsTab::disk); }});
  return true;
}();

}  // namespace
