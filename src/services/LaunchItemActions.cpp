#include "services/LaunchItemActions.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

#include "services/AutostartActions.h"
#include "services/LaunchItemScanner.h"
#include "services/PackagedDefinition.h"
#include "services/SystemActions.h"

namespace LaunchItemActions {

namespace {

const QString kRejectedName = QStringLiteral(
    "systemd does not accept this name: a unit's name has only letters, digits and : _ . \\ - (with @ before an "
    "instance) and ends in a unit type such as .service.");

constexpr int kNotRemoved = 3;
constexpr int kRemovedButStillLoaded = 4;
constexpr int kTriggerFileStayed = 5;

const QString kSystemctlFailed = QStringLiteral("systemctl failed.");

bool isUserManager(const LaunchItem& item) { return item.kind != LaunchItemKind::daemon; }

QStringList command(const LaunchItem& item, const QString& verb, const QStringList& units) {
  QStringList words;
  if (isUserManager(item)) words << QStringLiteral("--user");
  words << verb << QStringLiteral("--") << units;
  return words;
}

QStringList reload(const LaunchItem& item) {
  QStringList words;
  if (isUserManager(item)) words << QStringLiteral("--user");
  words << QStringLiteral("daemon-reload");
  return words;
}

// Where systemctl changes unit files without the manager, the manager reloads after each change,
// so that what follows (a start after an unmask) and what it reports (UnitFileState) see it.
QList<QStringList> withReloads(const LaunchItem& item, const QList<QStringList>& list) {
  if (!LaunchItemScanner::environment().installsClientSide) return list;
  static const QStringList kFileVerbs{QStringLiteral("enable"), QStringLiteral("disable"), QStringLiteral("unmask"),
                                      QStringLiteral("mask"), QStringLiteral("link"), QStringLiteral("reenable")};
  QList<QStringList> out;
  for (const QStringList& words : list) {
    out << words;
    const qsizetype verb = words.value(0) == QLatin1String("--user") ? 1 : 0;
    if (kFileVerbs.contains(words.value(verb))) out << reload(item);
  }
  return out;
}

// The triggers then the unit, keeping those the test accepts.
QStringList unitsWhere(const LaunchUnitFacts& facts, const std::function<bool(const LaunchUnitState&)>& keep) {
  QStringList out;
  for (const LaunchUnitState& trigger : facts.triggers)
    if (keep(trigger)) out << trigger.id;
  if (keep(facts.unit)) out << facts.unit.id;
  return out;
}

// What remove runs before the files go: stop what runs, disable all (a linked unit's link goes).
QList<QStringList> unloadForRemoval(const LaunchItem& item, const LaunchUnitFacts& facts) {
  QList<QStringList> list;
  const QStringList running = unitsWhere(facts, [](const LaunchUnitState& s) { return s.isActive(); });
  if (!running.isEmpty()) list << command(item, QStringLiteral("stop"), running);
  list << command(item, QStringLiteral("disable"), facts.names());
  return list;
}

QString failureText(const LaunchItemScanner::RunResult& run) {
  const QString output = run.output.trimmed();
  if (!output.isEmpty()) return output;
  return QStringLiteral("systemctl exited with status %1.").arg(run.status);
}

// What systemctl said beyond the links it made or removed: its warnings.
QString warningsIn(const QString& output) {
  QStringList kept;
  for (const QString& line : output.split(QLatin1Char('\n'))) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1String("Created symlink")) || t.startsWith(QLatin1String("Removed ")) ||
        (t.startsWith(QLatin1String("Unit ")) && t.endsWith(QLatin1String("does not exist, proceeding anyway."))))
      continue;
    kept << line;
  }
  return kept.join(QLatin1Char('\n')).trimmed();
}

struct Outcome {
  std::optional<QString> failure;
  QStringList warnings;
};

// Runs the lists in order; the first failure ends the run.
Outcome runAll(const QList<QStringList>& commands) {
  Outcome outcome;
  for (const QStringList& words : commands) {
    const auto run = LaunchItemScanner::run(words);
    if (run.status != 0) {
      outcome.failure = failureText(run);
      return outcome;
    }
    const QString warning = warningsIn(run.output);
    if (!warning.isEmpty()) outcome.warnings << warning;
  }
  return outcome;
}

PrivilegedResult resultOf(const Outcome& outcome) {
  if (outcome.failure) return PrivilegedResult::failed(*outcome.failure);
  return PrivilegedResult::succeeded(outcome.warnings.join(QLatin1Char('\n')));
}

PrivilegedResult removedButStillLoaded(const QString& why) {
  return PrivilegedResult::failed(QStringLiteral("moved to the Trash, but could not stop or disable it: ") + why);
}

QString quotedLine(const QStringList& words) {
  return SystemActions::shellQuoted(QStringList{LaunchItemScanner::environment().systemctl} + words);
}

bool isSymLink(const QByteArray& path, QByteArray* target = nullptr) {
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  if (target) *target = QFile::encodeName(QFileInfo(QFile::decodeName(path)).symLinkTarget());
  return true;
}

bool exists(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0;
}

QByteArray folderOf(const QByteArray& path) { return path.left(path.lastIndexOf('/')); }

// What a removal whose file could not go to the Trash had already done, so the failure does not read as nothing done.
QString doneBeforeTrash(const LaunchItem& item, const LaunchUnitFacts& facts) {
  const bool stopped = !unitsWhere(facts, [](const LaunchUnitState& s) { return s.isActive(); }).isEmpty();
  return QStringLiteral("%1 was %2, but its file stayed in place (%3): ")
      .arg(item.label, stopped ? QStringLiteral("stopped and disabled") : QStringLiteral("disabled"), item.plistPath);
}

// After a removal: the unit the manager still loads from another folder, said with where; nothing when it is gone.
std::optional<QString> stillLoaded(const LaunchItem& item) {
  const LaunchUnitFacts after = LaunchUnitFacts::ask(item);
  if (!after.answered || !after.unit.exists() || after.unit.isMasked()) return std::nullopt;
  const QString from = after.unit.fragmentPath;
  if (from.isEmpty() || from == item.plistPath) return std::nullopt;
  return QStringLiteral("%1 was moved to the Trash, but the manager still loads %2 from %3.")
      .arg(item.plistPath, after.unit.id.isEmpty() ? item.unitName() : after.unit.id, from);
}

}  // namespace

std::optional<QString> refusal(LaunchItemAction action, const LaunchItem& item) {
  if (action == LaunchItemAction::remove)
    if (auto why = PackagedDefinition::removalRefusal(item)) return why;
  if (item.isAutostart()) return std::nullopt;
  // systemctl would refuse the name before doing anything, and the manager never loads such a file.
  if (!LaunchItemScanner::isValidUnitName(item.label)) return kRejectedName;
  // systemctl would wait for good on the FIFO, socket or device among the unit's drop-ins.
  if (auto why = LaunchUnitFacts::blocking(item, item.unitName())) return why;
  if (item.isTemplate() && action != LaunchItemAction::unload)
    return QStringLiteral("%1 is a template: only its instances (such as %2) can be started or removed.")
        .arg(item.label, QString(item.label).replace(QStringLiteral("@."), QStringLiteral("@name.")));
  if (action == LaunchItemAction::remove && !item.isAutostart() && item.disabledInPlist)
    return QStringLiteral("%1 is masked: removing the mask would bring back the unit it hides. Start it to unmask it.")
        .arg(item.label);
  return std::nullopt;
}

QList<QStringList> commands(LaunchItemAction action, const LaunchItem& item) {
  return commands(action, item, LaunchUnitFacts::fromItem(item));
}

QList<QStringList> commands(LaunchItemAction action, const LaunchItem& item, const LaunchUnitFacts& facts) {
  if (item.isAutostart() || refusal(action, item)) return {};
  const QStringList all = facts.names();
  switch (action) {
    case LaunchItemAction::load: {
      QList<QStringList> list;
      if (facts.unit.isMasked()) list << command(item, QStringLiteral("unmask"), {facts.unit.id});
      list << command(item, QStringLiteral("start"), all);
      const bool alone = facts.triggers.isEmpty();
      const QStringList enable = unitsWhere(facts, [&](const LaunchUnitState& s) {
        if (s.isEnabled()) return false;
        // A static unit is started by what wants it; enabling it alone lets systemctl say so.
        return !s.isStatic() || (alone && s.id == facts.unit.id);
      });
      if (!enable.isEmpty()) list << command(item, QStringLiteral("enable"), enable);
      return list;
    }
    case LaunchItemAction::unload: {
      QList<QStringList> list{command(item, QStringLiteral("stop"), all)};
      const QStringList enabled = unitsWhere(facts, [](const LaunchUnitState& s) { return s.isEnabled(); });
      if (!enabled.isEmpty()) list << command(item, QStringLiteral("disable"), enabled);
      return list;
    }
    case LaunchItemAction::remove: return unloadForRemoval(item, facts);
  }
  return {};
}

PrivilegedResult runUnprivileged(LaunchItemAction action, const LaunchItem& item) {
  if (item.isAutostart()) return AutostartActions::run(action, item);
  if (const auto why = refusal(action, item)) return PrivilegedResult::failed(*why);
  if (action == LaunchItemAction::remove) return removeUnprivileged(item);
  const QList<QStringList> list = commands(action, item, LaunchUnitFacts::ask(item));
  if (list.isEmpty()) return PrivilegedResult::failed(kSystemctlFailed);
  return resultOf(runAll(withReloads(item, list)));
}

PrivilegedResult runPrivileged(LaunchItemAction action, const LaunchItem& item) {
  if (item.isAutostart()) return AutostartActions::run(action, item);
  if (const auto why = refusal(action, item)) return PrivilegedResult::failed(*why);
  QStringList lines;
  for (const QStringList& words : withReloads(item, commands(action, item, LaunchUnitFacts::ask(item))))
    lines << quotedLine(words);
  if (lines.isEmpty()) return PrivilegedResult::failed(kSystemctlFailed);  // no prompt for nothing
  return SystemActions::runAsAdministrator(lines.join(QStringLiteral(" && ")));
}

QString removalCommand(const LaunchItem& item, const Trash::FileIdentity& original) {
  return removalCommand(item, original, LaunchUnitFacts::fromItem(item));
}

QList<QByteArray> triggerFiles(const LaunchItem& item, const LaunchUnitFacts& facts) {
  const QByteArray folder = folderOf(item.nativePlistPath());
  QList<QByteArray> files;
  for (const LaunchUnitState& trigger : facts.triggers) {
    const QByteArray file = QFile::encodeName(trigger.fragmentPath);
    if (trigger.fragmentPath.isEmpty() || folderOf(file) != folder || isSymLink(file)) continue;
    files << file;
  }
  return files;
}

QString removalCommand(const LaunchItem& item, const Trash::FileIdentity& original, const LaunchUnitFacts& facts,
                       const QList<CopiedFile>& triggers) {
  // Deletes the file only while it is the one copied; otherwise says so and runs `otherwise`.
  const auto removeIfSame = [](const QByteArray& native, const Trash::FileIdentity& identity, const QString& otherwise) {
    const QString shown = QFile::decodeName(native);
    const QString stat = SystemActions::shellQuoted(QList<QByteArray>{"/usr/bin/stat", "-c", "%d:%i:%f", "--", native});
    const QString sameFile = QStringLiteral("[ \"$(") + stat + QStringLiteral(" 2>/dev/null)\" = ") +
                             SystemActions::shellQuoted({identity.text()}) + QStringLiteral(" ]");
    const QString remove = SystemActions::shellQuoted(QList<QByteArray>{"/bin/rm", "-f", "--", native});
    const QString refuse = SystemActions::shellQuoted(
        {QStringLiteral("printf"), QStringLiteral("%s\\n"),
         shown + QStringLiteral(" changed after it was copied to the Trash; it was not removed.")});
    // Plain concatenation: the path may hold "%1" and must reach the line untouched.
    return QStringLiteral("if ") + sameFile + QStringLiteral("; then ") + remove + QStringLiteral(" || ") + otherwise +
           QStringLiteral("; else ") + refuse + QStringLiteral(" >&2; ") + otherwise + QStringLiteral("; fi");
  };
  const QString notRemoved = QStringLiteral("exit ") + QString::number(kNotRemoved);
  QString removal = removeIfSame(item.nativePlistPath(), original, notRemoved);
  for (const CopiedFile& trigger : triggers)
    removal += QStringLiteral("; ") + removeIfSame(trigger.path, trigger.identity, QStringLiteral("t=1"));
  const QString triggersStayed =
      QStringLiteral("; [ \"$t\" -eq 0 ] || exit ") + QString::number(kTriggerFileStayed);
  if (!triggers.isEmpty()) removal = QStringLiteral("t=0; ") + removal;
  // Only the system manager is root's to drive; the user's is driven as the user. A machine-wide
  // user unit may be enabled for every user, which only root can undo.
  if (isUserManager(item)) {
    if (!triggers.isEmpty()) removal += triggersStayed;
    if (item.isAutostart() || item.scope != LaunchItemScope::global) return removal;
    return quotedLine(QStringList{QStringLiteral("--global"), QStringLiteral("disable"), QStringLiteral("--")} +
                      facts.names()) +
           QStringLiteral("; ") + removal;
  }
  removal += QStringLiteral("; ") + quotedLine(reload(item));
  QStringList unload;
  for (const QStringList& words : unloadForRemoval(item, facts)) unload << quotedLine(words);
  // The removal is tried even when stopping fails; the status says which part failed.
  return QStringLiteral("u=0; ") + unload.join(QStringLiteral(" || u=1; ")) + QStringLiteral(" || u=1; ") + removal +
         QStringLiteral("; [ \"$u\" -eq 0 ] || exit ") + QString::number(kRemovedButStillLoaded) +
         (triggers.isEmpty() ? QString() : triggersStayed);
}

PrivilegedResult removeUnprivileged(const LaunchItem& item) {
  if (const auto why = PackagedDefinition::removalRefusalNow(item)) return PrivilegedResult::failed(*why);
  if (item.isAutostart()) return AutostartActions::remove(item);
  if (const auto why = refusal(LaunchItemAction::remove, item)) return PrivilegedResult::failed(*why);
  const LaunchUnitFacts facts = LaunchUnitFacts::ask(item);
  if (facts.unit.isMasked())
    return PrivilegedResult::failed(*refusal(LaunchItemAction::remove, [&] {
      LaunchItem masked = item;
      masked.disabledInPlist = true;
      return masked;
    }()));
  const QByteArray path = item.nativePlistPath();
  QByteArray linkTarget;
  const bool wasLink = isSymLink(path, &linkTarget);

  const Outcome unload = runAll(unloadForRemoval(item, facts));
  const QString trash = Trash::userTrash();
  QString error;
  QStringList notes = unload.warnings;
  std::optional<QString> trashFailure;
  if (exists(path)) {
    if (!Trash::moveToTrash(path, trash, &error)) trashFailure = error;
  } else if (wasLink) {
    // `systemctl disable` removes a `systemctl link` itself; the file it named is not ours.
    notes << QStringLiteral("systemctl removed the link %1; the unit file it pointed to (%2) is left in place.")
                 .arg(item.plistPath, QFile::decodeName(linkTarget));
  } else if (!unload.failure) {
    trashFailure = QStringLiteral("%1 no longer exists.").arg(item.plistPath);
  }
  std::optional<QString> dropInFailure;
  QList<QByteArray> more{path + ".d"};
  for (const QByteArray& file : triggerFiles(item, facts)) more << file << file + ".d";
  if (!trashFailure) {
    for (const QByteArray& extra : more) {
      if (!exists(extra)) continue;
      if (!Trash::moveToTrash(extra, trash, &error) && !dropInFailure) dropInFailure = error;
    }
  }
  runAll({reload(item)});  // a failed reload leaves the manager's view stale, nothing worse
  if (trashFailure) {
    if (unload.failure) return PrivilegedResult::failed(*unload.failure);
    return PrivilegedResult::failed(doneBeforeTrash(item, facts) + *trashFailure);
  }
  if (unload.failure) return removedButStillLoaded(*unload.failure);
  if (dropInFailure)
    return PrivilegedResult::failed(QStringLiteral("moved to the Trash, but not all of what goes with it: ") +
                                    *dropInFailure);
  if (const auto remains = stillLoaded(item)) return PrivilegedResult::failed(*remains);
  return PrivilegedResult::succeeded(notes.join(QLatin1Char('\n')));
}

PrivilegedResult removePrivileged(const LaunchItem& item) {
  if (const auto why = PackagedDefinition::removalRefusalNow(item)) return PrivilegedResult::failed(*why);
  if (const auto why = refusal(LaunchItemAction::remove, item)) return PrivilegedResult::failed(*why);
  const LaunchUnitFacts facts = item.isAutostart() ? LaunchUnitFacts::fromItem(item) : LaunchUnitFacts::ask(item);
  // An agent belongs to the user's manager: stop and disable it as the user first.
  std::optional<QString> unloadFailure;
  if (isUserManager(item)) {
    if (item.isAutostart()) {
      if (item.isLoaded) unloadFailure = runAll({command(item, QStringLiteral("stop"), {item.unitName()})}).failure;
    } else {
      unloadFailure = runAll(unloadForRemoval(item, facts)).failure;
    }
  }
  // Root never writes into the user's Trash: the user files a copy, root only deletes the
  // original after checking it is still the file that was copied.
  QString error;
  Trash::FileIdentity original;
  const QString trash = Trash::userTrash();
  const auto entry = Trash::copyToTrash(item.nativePlistPath(), trash, &original, &error);
  if (!entry) return PrivilegedResult::failed(error);
  QList<CopiedFile> triggers;
  QList<std::pair<CopiedFile, Trash::Entry>> triggerEntries;
  std::optional<QString> triggerFailure;
  for (const QByteArray& file : triggerFiles(item, facts)) {
    CopiedFile copied{file, {}};
    QString copyError;
    const auto copy = Trash::copyToTrash(file, trash, &copied.identity, &copyError);
    if (!copy) {
      // Left in place and said so; the unit itself still goes.
      if (!triggerFailure) triggerFailure = copyError;
      continue;
    }
    triggers << copied;
    triggerEntries << std::pair{copied, *copy};
  }
  // A copy whose original is still there (not removed, or another file now) leaves the Trash again.
  const auto discardStayed = [&](bool all) {
    for (const auto& [copied, copy] : triggerEntries) {
      struct stat st {};
      if (all || ::lstat(copied.path.constData(), &st) == 0) Trash::discard(copy);
    }
  };

  const auto run = SystemActions::runLineAsAdministrator(removalCommand(item, original, facts, triggers));
  const QString output = run.output.trimmed();
  if (run.lineStatus == 0 || run.lineStatus == kTriggerFileStayed) {
    discardStayed(false);
    if (isUserManager(item)) runAll({reload(item)});
    if (unloadFailure) return removedButStillLoaded(*unloadFailure);
    if (run.lineStatus == kTriggerFileStayed && !triggerFailure) triggerFailure = output;
    if (triggerFailure)
      return PrivilegedResult::failed(QStringLiteral("moved to the Trash, but not all of what goes with it: ") +
                                      *triggerFailure);
    if (!item.isAutostart())
      if (const auto remains = stillLoaded(item)) return PrivilegedResult::failed(*remains);
    return PrivilegedResult::succeeded();
  }
  if (run.lineStatus == kRemovedButStillLoaded) {
    discardStayed(false);
    return removedButStillLoaded(output.isEmpty() ? kSystemctlFailed : output);
  }
  discardStayed(true);
  Trash::discard(*entry);
  return run.result;
}

}  // namespace LaunchItemActions
