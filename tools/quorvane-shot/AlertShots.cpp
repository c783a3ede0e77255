// The main window's alerts as the window builds them, over hostile names: a label that would
// reverse the text around it must be drawn isolated, with its control shown.
#include <QUuid>

#include "ShotRegistry.h"
#include "views/kit/AlertDialog.h"
#include "views/main/ContentView.h"

namespace {

// Three alerts are built here, each from a request or message around a name that holds U+202E, the
// right-to-left override. ContentView's static functions turn that input into an alert, and a
// parentless AlertDialog goes back to whoever called the factory. Nothing is killed or removed:
// the requests only feed the text.
const QString kSpoofed = QStringLiteral("com.\u202Elive.hs");

LaunchItem hostileItem() {
  LaunchItem item;
  item.label = kSpoofed;
  item.kind = LaunchItemKind::agent;
  item.scope = LaunchItemScope::global;
  item.plistPath = QStringLiteral("/etc/xdg/autostart/") + kSpoofed + QStringLiteral(".desktop");
  item.program = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
  item.isLoaded = true;
  item.pid = 1834;
  return item;
}

// The value is unused; its initialiser is run for the add() calls. They hand over lambdas, not
// dialogs, because a QWidget needs a QApplication and none exists yet during static
// initialisation.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("alert-force-quit"),
                     QStringLiteral("the force-quit confirmation of a process whose name holds a bidi control"), [] {
                       const KillRequest request{QUuid::createUuid(), 8554, QStringLiteral("victim_\u202Eowt"), true, {}};
                       return new AlertDialog(ContentView::killAlert(request), nullptr);
                     }});
  ShotRegistry::add({QStringLiteral("alert-remove-hostile"),
                     QStringLiteral("the Remove confirmation of a global autostart entry with a spoofing label"), [] {
                       const LaunchActionRequest request{QUuid::createUuid(), hostileItem(), LaunchItemAction::remove};
                       return new AlertDialog(ContentView::launchAlert(request, 1000), nullptr);
                     }});
  ShotRegistry::add({QStringLiteral("alert-action-failed"),
                     QStringLiteral("\"Action Failed\" after a Remove of a spoofing label was refused"), [] {
                       // The two-argument arg() below fills %1 and %2 in one pass, so a "%2"
                       // inside a label would stay as text.
                       const QString error = QStringLiteral("Authorization was dismissed or failed.");
                       return new AlertDialog(
                           ContentView::failureAlert(QStringLiteral("Could not remove %1: %2").arg(kSpoofed, error),
                                                     {kSpoofed, error}),
                           nullptr);
                     }});
  return true;
}();

}  // namespace
