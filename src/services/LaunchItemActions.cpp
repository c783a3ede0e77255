#include "services/LaunchItemActions.h"

#include "services/LaunchItemScanner.h"
#include "services/SystemActions.h"

namespace LaunchItemActions {

namespace {

constexpr int kNotRemoved = 3;
constexpr int kRemovedButStillLoaded = 4;

const QString kLaunchctlFailed = QStringLiteral("launchctl failed.");

QString jobTarget(const LaunchItem& item) {
  return item.domain(LaunchItemScanner::environment().uid) + QLatin1Char('/') + item.label;
}

QStringList bootout(const LaunchItem& item) { return {QStringLiteral("bootout"), jobTarget(item)}; }

QString failureText(const LaunchItemScanner::RunResult& run) {
  const QString output = run.output.trimmed();
  if (!output.isEmpty()) return output;
  return QStringLiteral("launchctl exited with status %1.").arg(run.status);
}

PrivilegedResult removedButStillLoaded(const QString& why) {
  return PrivilegedResult::failed(QStringLiteral("moved to the Trash, but could not unload: ") + why);
}

}  // namespace

QList<QStringList> commands(LaunchItemAction action, const LaunchItem& item) {
  const QString domain = item.domain(LaunchItemScanner::environment().uid);
  switch (action) {
    case LaunchItemAction::load:
      return {{QStringLiteral("bootstrap"), domain, item.plistPath},
              {QStringLiteral("load"), QStringLiteral("-w"), item.plistPath}};
    case LaunchItemAction::unload:
      return {bootout(item), {QStringLiteral("unload"), QStringLiteral("-w"), item.plistPath}};
    case LaunchItemAction::remove:
      if (item.isLoaded) return {bootout(item)};
      return {};
  }
  return {};
}

PrivilegedResult runUnprivileged(LaunchItemAction action, const LaunchItem& item) {
  std::optional<QString> firstFailure;
  for (const QStringList& command : commands(action, item)) {
    const auto run = LaunchItemScanner::run(command);
    if (run.status == 0) return PrivilegedResult::succeeded();
    if (!firstFailure) firstFailure = failureText(run);
  }
  return PrivilegedResult::failed(firstFailure.value_or(kLaunchctlFailed));
}

PrivilegedResult runPrivileged(LaunchItemAction action, const LaunchItem& item) {
  const QString launchctl = LaunchItemScanner::environment().launchctl;
  QStringList lines;
  for (const QStringList& command : commands(action, item))
    lines << SystemActions::shellQuoted(QStringList{launchctl} + command);
  if (lines.isEmpty()) return PrivilegedResult::failed(kLaunchctlFailed);  // no prompt for nothing
  return SystemActions::runAsAdministrator(lines.join(QStringLiteral(" || ")));
}

QString removalCommand(const LaunchItem& item, const Trash::FileIdentity& original) {
  const QString& path = item.plistPath;
  const QString sameFile = QStringLiteral("[ \"$(") +
                           SystemActions::shellQuoted({QStringLiteral("/usr/bin/stat"), QStringLiteral("-c"),
                                                       QStringLiteral("%d:%i:%f"), QStringLiteral("--"), path}) +
                           QStringLiteral(" 2>/dev/null)\" = ") + SystemActions::shellQuoted({original.text()}) +
                           QStringLiteral(" ]");
  const QString remove =
      SystemActions::shellQuoted({QStringLiteral("/bin/rm"), QStringLiteral("-f"), QStringLiteral("--"), path});
  const QString refuse = SystemActions::shellQuoted(
      {QStringLiteral("printf"), QStringLiteral("%s\\n"),
       path + QStringLiteral(" changed after it was copied to the Trash; it was not removed.")});
  // Plain concatenation: the path may hold "%1" and must reach the line untouched.
  const QString notRemoved = QString::number(kNotRemoved);
  const QString removal = QStringLiteral("if ") + sameFile + QStringLiteral("; then ") + remove +
                          QStringLiteral(" || exit ") + notRemoved + QStringLiteral("; else ") + refuse +
                          QStringLiteral(" >&2; exit ") + notRemoved + QStringLiteral("; fi");
  if (!item.isLoaded) return removal;
  const QString unload =
      SystemActions::shellQuoted(QStringList{LaunchItemScanner::environment().launchctl} + bootout(item));
  // The removal is tried even when the unload fails; the status says which part failed.
  return unload + QStringLiteral("; u=$?; ") + removal + QStringLiteral("; [ \"$u\" -eq 0 ] || exit ") +
         QString::number(kRemovedButStillLoaded);
}

PrivilegedResult removeUnprivileged(const LaunchItem& item) {
  std::optional<QString> unloadFailure;
  if (item.isLoaded) {
    const auto run = LaunchItemScanner::run(bootout(item));
    if (run.status != 0) unloadFailure = failureText(run);
  }
  QString error;
  if (!Trash::moveToTrash(item.plistPath, LaunchItemScanner::environment().home, &error))
    return PrivilegedResult::failed(error);
  if (unloadFailure) return removedButStillLoaded(*unloadFailure);
  return PrivilegedResult::succeeded();
}

PrivilegedResult removePrivileged(const LaunchItem& item) {
  // Root never writes into the user's Trash: the user files a copy, root only deletes the
  // original after checking it is still the file that was copied.
  QString error;
  Trash::FileIdentity original;
  const auto entry = Trash::copyToTrash(item.plistPath, LaunchItemScanner::environment().home, &original, &error);
  if (!entry) return PrivilegedResult::failed(error);

  const auto run = SystemActions::runLineAsAdministrator(removalCommand(item, original));
  if (run.lineStatus == 0) return PrivilegedResult::succeeded();
  if (run.lineStatus == kRemovedButStillLoaded) {
    const QString output = run.output.trimmed();
    return removedButStillLoaded(output.isEmpty() ? kLaunchctlFailed : output);
  }
  Trash::discard(*entry);
  return run.result;
}

}  // namespace LaunchItemActions
