/*
 * Turns launch-item actions and kinds into English words for display; the verb is the action word
 * in lower case, so changing one changes both.
 */
#include "models/LaunchActionWords.h"

QString launchActionWord(LaunchItemAction action) {
  switch (action) {
    case LaunchItemAction::load: return QStringLiteral("Start");
    case LaunchItemAction::unload: return QStringLiteral("Stop");
    case LaunchItemAction::remove: return QStringLiteral("Remove");
  }
  // Reached only by a value outside the enum, which gives an empty word.
  return {};
}

QString launchActionVerb(LaunchItemAction action) { return launchActionWord(action).toLower(); }

QString launchActionDoneWord(LaunchItemAction action) {
  switch (action) {
    case LaunchItemAction::load: return QStringLiteral("Started");
    case LaunchItemAction::unload: return QStringLiteral("Stopped");
    case LaunchItemAction::remove: return QStringLiteral("Removed");
  }
  return {};
}

// Autostart is tested first because such an entry carries a kind as well.
QString launchKindWord(const LaunchItem& item) {
  if (item.isAutostart()) return QStringLiteral("Autostart entry");
  return item.kind == LaunchItemKind::daemon ? QStringLiteral("System service") : QStringLiteral("User service");
}
