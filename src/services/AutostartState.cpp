/*
 * Adjusts an autostart item with live facts: withGeneratorState sets whether it starts at login,
 * withRunningApp whether it runs now. Both return the item unchanged when the facts do not cover
 * it.
 */
#include "services/AutostartState.h"

#include <QFileInfo>

namespace AutostartState {

bool generatorInstalled() {
  for (const char* path : {"/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator",
                           "/lib/systemd/user-generators/systemd-xdg-autostart-generator"})
    if (QFileInfo(QString::fromLatin1(path)).isExecutable()) return true;
  return false;
}

LaunchItem withGeneratorState(LaunchItem item, const LaunchItemScanner::LiveState& state, bool generator) {
  if (!item.isAutostart() || !generator || !state.userAnswered) return item;
  const auto job = state.user.constFind(item.unitName());
  if (job == state.user.cend()) return item;  // the manager said nothing of it
  // Any load state but "loaded" counts as not starting at login.
  const bool generated = job->loadState == QLatin1String("loaded");
  item.runAtLoad = generated;
  item.isDisabled = !generated;
  return item;
}

// Eight is the length of ".desktop"; the label must be at least that long.
QString entryId(const LaunchItem& item) { return item.label.chopped(8); }

LaunchItem withRunningApp(LaunchItem item, const QHash<QString, DesktopApps::Running>& apps) {
  // An item already loaded keeps its pid.
  if (!item.isAutostart() || item.isLoaded) return item;
  const auto app = apps.constFind(entryId(item));
  if (app == apps.cend()) return item;
  item.isLoaded = true;
  item.pid = app->pid;
  return item;
}

}  // namespace AutostartState
