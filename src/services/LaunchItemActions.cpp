#include "services/LaunchItemActions.h"

#include <QFile>
#include <QFileInfo>

#include "services/LaunchItemScanner.h"
#include "services/SystemActions.h"

namespace LaunchItemActions {

namespace {

constexpr int kNotRemoved = 3;
constexpr int kRemovedButStillLoaded = 4;

const QString kSystemctlFailed = QStringLiteral("systemctl failed.");

bool isUserManager(const LaunchItem& item) { return item.kind != LaunchItemKind::daemon; }

QStringList command(const LaunchItem& item, const QString& verb) {
  QStringList words;
  if (isUserManager(item)) words << QStringLiteral("--user");
  words << verb << QStringLiteral("--") << item.unitName();
  return words;
}

QStringList reload(const LaunchItem& item) {
  QStringList words;
  if (isUserManager(item)) words << QStringLiteral("--user");
  words << QStringLiteral("daemon-reload");
  return words;
}

// What remove runs before the file goes: stop when loaded, disable a unit.
QList<QStringList> unloadForRemoval(const LaunchItem& item) {
  QList<QStringList> list;
  if (item.isLoaded) list << command(item, QStringLiteral("stop"));
  if (!item.isAutostart()) list << command(item, QStringLiteral("disable"));
  return list;
}

QString failureText(const LaunchItemScanner::RunResult& run) {
  const QString output = run.output.trimmed();
  if (!output.isEmpty()) return output;
  return QStringLiteral("systemctl exited with status %1.").arg(run.status);
}

// Runs the lists in order; the first failure's text, or nothing when all succeeded.
std::optional<QString> runAll(const QList<QStringList>& commands) {
  for (const QStringList& words : commands) {
    const auto run = LaunchItemScanner::run(words);
    if (run.status != 0) return failureText(run);
  }
  return std::nullopt;
}

PrivilegedResult removedButStillLoaded(const QString& why) {
  return PrivilegedResult::failed(QStringLiteral("moved to the Trash, but could not stop or disable it: ") + why);
}

QString quotedLine(const QStringList& words) {
  return SystemActions::shellQuoted(QStringList{LaunchItemScanner::environment().systemctl} + words);
}

}  // namespace

QList<QStringList> commands(LaunchItemAction action, const LaunchItem& item) {
  const bool unit = !item.isAutostart();
  switch (action) {
    case LaunchItemAction::load: {
      QList<QStringList> list{command(item, QStringLiteral("start"))};
      if (unit && !item.runAtLoad) list << command(item, QStringLiteral("enable"));
      return list;
    }
    case LaunchItemAction::unload: {
      QList<QStringList> list{command(item, QStringLiteral("stop"))};
      if (unit && item.runAtLoad) list << command(item, QStringLiteral("disable"));
      return list;
    }
    case LaunchItemAction::remove: return unloadForRemoval(item);
  }
  return {};
}

PrivilegedResult runUnprivileged(LaunchItemAction action, const LaunchItem& item) {
  const QList<QStringList> list = commands(action, item);
  if (list.isEmpty()) return PrivilegedResult::failed(kSystemctlFailed);
  if (const auto failure = runAll(list)) return PrivilegedResult::failed(*failure);
  return PrivilegedResult::succeeded();
}

PrivilegedResult runPrivileged(LaunchItemAction action, const LaunchItem& item) {
  QStringList lines;
  for (const QStringList& words : commands(action, item)) lines << quotedLine(words);
  if (lines.isEmpty()) return PrivilegedResult::failed(kSystemctlFailed);  // no prompt for nothing
  return SystemActions::runAsAdministrator(lines.join(QStringLiteral(" && ")));
}

QString removalCommand(const LaunchItem& item, const Trash::FileIdentity& original) {
  const QString& path = item.plistPath;
  const QByteArray native = item.nativePlistPath();
  const QString stat = SystemActions::shellQuoted(QList<QByteArray>{"/usr/bin/stat", "-c", "%d:%i:%f", "--", native});
  const QString sameFile = QStringLiteral("[ \"$(") + stat + QStringLiteral(" 2>/dev/null)\" = ") +
                           SystemActions::shellQuoted({original.text()}) + QStringLiteral(" ]");
  const QString remove = SystemActions::shellQuoted(QList<QByteArray>{"/bin/rm", "-f", "--", native});
  const QString refuse = SystemActions::shellQuoted(
      {QStringLiteral("printf"), QStringLiteral("%s\\n"),
       path + QStringLiteral(" changed after it was copied to the Trash; it was not removed.")});
  // Plain concatenation: the path may hold "%1" and must reach the line untouched.
  const QString notRemoved = QString::number(kNotRemoved);
  QString removal = QStringLiteral("if ") + sameFile + QStringLiteral("; then ") + remove +
                    QStringLiteral(" || exit ") + notRemoved + QStringLiteral("; else ") + refuse +
                    QStringLiteral(" >&2; exit ") + notRemoved + QStringLiteral("; fi");
  // Only the system manager is root's to drive; the user's is driven as the user. A machine-wide
  // user unit may be enabled for every user, which only root can undo.
  if (isUserManager(item)) {
    if (item.isAutostart() || item.scope != LaunchItemScope::global) return removal;
    return quotedLine({QStringLiteral("--global"), QStringLiteral("disable"), QStringLiteral("--"), item.unitName()}) +
           QStringLiteral("; ") + removal;
  }
  removal += QStringLiteral("; ") + quotedLine(reload(item));
  QStringList unload;
  for (const QStringList& words : unloadForRemoval(item)) unload << quotedLine(words);
  // The removal is tried even when stopping fails; the status says which part failed.
  return QStringLiteral("u=0; ") + unload.join(QStringLiteral(" || u=1; ")) + QStringLiteral(" || u=1; ") + removal +
         QStringLiteral("; [ \"$u\" -eq 0 ] || exit ") + QString::number(kRemovedButStillLoaded);
}

PrivilegedResult removeUnprivileged(const LaunchItem& item) {
  const std::optional<QString> unloadFailure = runAll(unloadForRemoval(item));
  const QString home = LaunchItemScanner::environment().home;
  QString error;
  if (!Trash::moveToTrash(item.nativePlistPath(), home, &error)) return PrivilegedResult::failed(error);
  std::optional<QString> dropInFailure;
  if (!item.isAutostart()) {
    const QByteArray dropIns = item.nativePlistPath() + ".d";
    if (QFileInfo(QFile::decodeName(dropIns)).isDir() && !Trash::moveToTrash(dropIns, home, &error))
      dropInFailure = error;
    runAll({reload(item)});  // a failed reload leaves the manager's view stale, nothing worse
  }
  if (unloadFailure) return removedButStillLoaded(*unloadFailure);
  if (dropInFailure)
    return PrivilegedResult::failed(QStringLiteral("moved to the Trash, but not its drop-ins: ") + *dropInFailure);
  return PrivilegedResult::succeeded();
}

PrivilegedResult removePrivileged(const LaunchItem& item) {
  // An agent belongs to the user's manager: stop and disable it as the user first.
  std::optional<QString> unloadFailure;
  if (isUserManager(item)) unloadFailure = runAll(unloadForRemoval(item));
  // Root never writes into the user's Trash: the user files a copy, root only deletes the
  // original after checking it is still the file that was copied.
  QString error;
  Trash::FileIdentity original;
  const auto entry = Trash::copyToTrash(item.nativePlistPath(), LaunchItemScanner::environment().home, &original, &error);
  if (!entry) return PrivilegedResult::failed(error);

  const auto run = SystemActions::runLineAsAdministrator(removalCommand(item, original));
  if (run.lineStatus == 0) {
    if (isUserManager(item) && !item.isAutostart()) runAll({reload(item)});
    if (unloadFailure) return removedButStillLoaded(*unloadFailure);
    return PrivilegedResult::succeeded();
  }
  if (run.lineStatus == kRemovedButStillLoaded) {
    const QString output = run.output.trimmed();
    return removedButStillLoaded(output.isEmpty() ? kSystemctlFailed : output);
  }
  Trash::discard(*entry);
  return run.result;
}

}  // namespace LaunchItemActions
