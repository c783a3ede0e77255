/*
 * Decides whether a launch item's definition may be removed and, when it may not, says why and
 * what Unload does instead. The owning package is tested before the path, so a packaged file under
 * /usr/ is refused in the package's name.
 */
#include "services/PackagedDefinition.h"

#include "services/DefinitionFiles.h"
#include "services/LaunchItemScanner.h"

namespace PackagedDefinition {

namespace {

// /usr/lib/x and /lib/x count as the system's; /usr/local/lib/x does not.
bool isSystemPath(const QString& path) {
  return (path.startsWith(QLatin1String("/usr/")) && !path.startsWith(QLatin1String("/usr/local/"))) ||
         path.startsWith(QLatin1String("/lib/"));
}

QString instead(const LaunchItem& item) {
  return item.isAutostart()
             ? QStringLiteral("Unload hides it for you alone (an entry of your own with Hidden=true in ~/.config/autostart).")
             : QStringLiteral("Unload stops and disables it.");
}

}  // namespace

std::optional<QString> removalRefusal(const LaunchItem& item) {
  if (item.definitionPackage)
    return QStringLiteral("%1 belongs to the package %2, so it is not removed: ").arg(item.label, *item.definitionPackage) +
           instead(item);
  if (isSystemPath(item.plistPath))
    return QStringLiteral("%1 is part of the system (%2), so it is not removed: ").arg(item.label, item.plistPath) +
           instead(item);
  return std::nullopt;
}

std::optional<QString> removalRefusalNow(const LaunchItem& item) {
  LaunchItem asked = item;
  // An owner already on the item is trusted and costs no query; the answer goes into a copy, so
  // the caller's item stays as it was.
  if (!asked.definitionPackage)
    asked.definitionPackage =
        DefinitionFiles::owningPackage(item.nativePlistPath(), LaunchItemScanner::environment().packages);
  return removalRefusal(asked);
}

}  // namespace PackagedDefinition
