#include "services/LaunchItemActions.h"

#include <QFile>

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

QList<QList<QByteArray>> nativeCommands(LaunchItemAction action, const LaunchItem& item) {
  const QByteArray domain = QFile::encodeName(item.domain(LaunchItemScanner::environment().uid));
  const QByteArray path = item.nativePlistPath();
  const QList<QByteArray> bootoutCommand{"bootout", QFile::encodeName(jobTarget(item))};
  switch (action) {
    case LaunchItemAction::load:
      return {{"bootstrap", domain, path}, {"load", "-w", path}};
    case LaunchItemAction::unload:
      return {bootoutCommand, {"unload", "-w", path}};
    case LaunchItemAction::remove:
      if (item.isLoaded) return {bootoutCommand};
      return {};
  }
  return {};
}

QList<QStringList> commands(LaunchItemAction action, const LaunchItem& item) {
  QList<QStringList> shown;
  for (const QList<QByteArray>& command : nativeCommands(action, item)) {
    QStringList words;
    for (const QByteArray& word : command) words << QFile::decodeName(word);
    shown << words;
  }
  return shown;
}

PrivilegedResult runUnprivileged(LaunchItemAction action, const LaunchItem& item) {
  std::optional<QString> firstFailure;
  for (const QList<QByteArray>& command : nativeCommands(action, item)) {
    const auto run = LaunchItemScanner::run(command);
    if (run.status == 0) return PrivilegedResult::succeeded();
    if (!firstFailure) firstFailure = failureText(run);
  }
  return PrivilegedResult::failed(firstFailure.value_or(kLaunchctlFailed));
}

PrivilegedResult runPrivileged(LaunchItemAction action, const LaunchItem& item) {
  const QByteArray launchctl = QFile::encodeName(LaunchItemScanner::environment().launchctl);
  QStringList lines;
  for (const QList<QByteArray>& command : nativeCommands(action, item))
    lines << SystemActions::shellQuoted(QList<QByteArray>{launchctl} + command);
  if (lines.isEmpty()) return PrivilegedResult::failed(kLaunchctlFailed);  // no prompt for nothing
  return SystemActions::runAsAdministrator(lines.join(QStringLiteral(" || ")));
}

QString removalCommand(const LaunchItem& item, const Trash::FileIdentity& original) {
  const QString& path = item.plistPath;
  const QByteArray native = item.nativePlistPath();
  const QString stat = SystemActions::shellQuoted(QList<QByteArray>{"/usr/bin/stat", "-c", "%d:%i:%f", "--", native});
  const QString sameFile = QStringLiteral("[ \"$(") + stat +
                           QStringLiteral(" 2>/dev/null)\" = ") + SystemActions::shellQuoted({original.text()}) +
                           QStringLiteral(" ]");
  const QString remove = SystemActions::shellQuoted(QList<QByteArray>{"/bin/rm", "-f", "--", native});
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
  if (!Trash::moveToTrash(item.nativePlistPath(), LaunchItemScanner::environment().home, &error))
    return PrivilegedResult::failed(error);
  if (unloadFailure) return removedButStillLoaded(*unloadFailure);
  return PrivilegedResult::succeeded();
}

PrivilegedResult removePrivileged(const LaunchItem& item) {
  // Root never writes into the user's Trash: the user files a copy, root only deletes the
  // original after checking it is still the file that was copied.
  QString error;
  Trash::FileIdentity original;
  const auto entry = Trash::copyToTrash(item.nativePlistPath(), LaunchItemScanner::environment().home, &original, &error);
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
