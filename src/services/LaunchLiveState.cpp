// The managers' live view of the services: over D-Bus when a bus reaches them, else through systemctl.
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "platform/LibProc.h"
#include "platform/SystemdManager.h"
#include "services/BlockingDropIns.h"
#include "services/LaunchScannerParts.h"
#include "services/LaunchUnitCode.h"
#include "services/SystemdUnitText.h"
#include "services/UnitReading.h"

namespace LaunchItemScanner {

namespace {

LiveJob jobOfUnit(const SystemdManager::Unit& unit) {
  LiveJob job;
  job.loadState = unit.loadState;
  job.activeState = unit.activeState;
  job.subState = unit.subState;
  return job;
}

QString commandText(const SystemdManager::Command& c) { return c.argv.isEmpty() ? c.path : c.argv.join(QLatin1Char(' ')); }

void addProperties(LiveJob& job, const SystemdManager::Properties& p) {
  job.loadState = p.loadState;
  job.loadError = p.loadError;
  job.activeState = p.activeState;
  job.subState = p.subState;
  job.result = p.result;
  job.fragmentPath = p.fragmentPath;
  job.sourcePath = p.sourcePath;
  job.dropInPaths = p.dropInPaths;
  job.needsReload = p.needDaemonReload;
  job.controlGroup = p.controlGroup;
  if (!p.unitFileState.isEmpty()) job.unitFileState = p.unitFileState;
  if (p.transient) job.unitFileState = QStringLiteral("transient");
  if (p.mainPid > 0) job.pid = p.mainPid;
  if (p.execMainCode == 1)
    job.lastExitStatus = QString::number(p.execMainStatus);
  else if (p.execMainCode > 1)
    job.lastExitStatus = QStringLiteral("signal ") + QString::number(p.execMainStatus);
  for (const SystemdManager::Command& c : p.execStart) job.starts << (c.argv.isEmpty() ? QStringList{c.path} : c.argv);
  for (const SystemdManager::Command& c : p.execStartPre) job.startPre << commandText(c);
  for (const SystemdManager::Command& c : p.execStartPost) job.startPost << commandText(c);
  // The command's path is what the manager executes; argv[0] is only the name it gives it ("@" in the file).
  if (!p.execStart.isEmpty()) job.program = LaunchUnitCode::executable(p.execStart.first().path, p.execSearchPath);
  auto addCode = [&](const QList<SystemdManager::Command>& list, const QString& role, qsizetype from) {
    for (qsizetype i = from; i < list.size(); ++i)
      job.code.append({LaunchUnitCode::executable(list[i].path, p.execSearchPath), role, std::nullopt});
  };
  addCode(p.execStartPre, QStringLiteral("ExecStartPre"), 0);
  addCode(p.execStart, QStringLiteral("ExecStart"), 1);
  addCode(p.execStartPost, QStringLiteral("ExecStartPost"), 0);
}

// What runs now: the main process's image and every other process of the unit's control group.
void addRunning(LiveJob& job) {
  if (job.pid)
    if (const auto image = LibProc::executablePath(*job.pid); image && !image->path.isEmpty())
      job.runningProgram = image->path;
  // The program under another name of the same file (/bin on a merged /usr) is not another program.
  if (!job.runningProgram.isEmpty() && !job.program.isEmpty() && job.runningProgram != job.program &&
      QFileInfo(job.program).canonicalFilePath() == job.runningProgram)
    job.runningProgram = job.program;
  if (job.controlGroup.isEmpty()) return;
  // Each program once: a pool of workers of the main program adds nothing to judge.
  QSet<QString> seen{job.runningProgram};
  for (const auto& [pid, image] : LaunchUnitCode::processes(job.controlGroup)) {
    if (pid == job.pid.value_or(0) || seen.contains(image)) continue;
    seen.insert(image);
    job.code.append({image, QStringLiteral("Process %1").arg(pid), std::nullopt});
  }
}

// The units the items of one manager stand for.
QSet<QString> unitNames(const QList<LaunchItem>& items, LaunchItemKind kind) {
  QSet<QString> names;
  for (const LaunchItem& item : items)
    if (item.kind == kind) names.insert(item.unitName());
  return names;
}

// Whether the unit is the one systemd's autostart generator made of an entry.
bool isGeneratedEntryUnit(const QString& name, const LiveJob& job) {
  return isGeneratedEntryName(name) && (job.sourcePath.endsWith(QLatin1String(".desktop")) ||
                                        job.fragmentPath.contains(QLatin1String("/systemd/generator")));
}

// The jobs and the extra items a manager's answer gives for the items.
void deriveFrom(const LaunchManagerAnswer& answer, LaunchItemKind kind, const QList<LaunchItem>& items,
                const Environment& env, QHash<QString, LiveJob>& jobs, QList<LaunchItem>& extra) {
  const QString& home = env.home;
  QHash<QString, std::optional<QString>> packages;  // by unit file, asked once
  std::optional<QStringList> flatpaks;               // read once, for the first generated unit
  for (const SystemdManager::Unit& u : answer.units) {
    LiveJob job = jobOfUnit(u);
    if (const auto p = answer.properties.constFind(u.name); p != answer.properties.cend()) addProperties(job, *p);
    // The generator's unit runs the entry's command: its program is what that command starts (through env, a shell,
    // flatpak), read from the manager's own argv as an entry's is from its Exec=.
    if (isGeneratedEntryUnit(u.name, job) && !job.starts.isEmpty()) {
      if (!flatpaks) flatpaks = LaunchUnitCode::flatpakInstallations(home);
      job.program = LaunchUnitCode::startedProgram(
          job.starts.first(), qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts), *flatpaks);
    }
    if (isActive(job)) addRunning(job);
    if (!job.fragmentPath.isEmpty() && (home.isEmpty() || !job.fragmentPath.startsWith(home + QLatin1Char('/')))) {
      auto known = packages.constFind(job.fragmentPath);
      if (known == packages.cend())
        known = packages.insert(job.fragmentPath,
                                DefinitionFiles::owningPackage(QFile::encodeName(job.fragmentPath), env.packages));
      job.fragmentPackage = *known;
    }
    jobs.insert(u.name, job);
  }
  const QSet<QString> known = unitNames(items, kind);
  // Units are kept by name; their order is the manager's only within one answer, so extras are sorted.
  QStringList loaded;
  for (const SystemdManager::Unit& u : answer.units)
    if (u.loadState != QLatin1String("not-found") && !known.contains(u.name)) loaded << u.name;
  loaded.sort();
  // Instances of a template, transient and generated units, units of folders we do not read: not files of their
  // own name.
  QSet<QString> entries;  // the extra entries' files, each listed once
  for (const QString& name : std::as_const(loaded)) {
    // The generator's unit is the live state of its entry, on the entry's row: never a row of its own. One whose entry
    // would not be made into it by that name is listed as a unit: nothing vouches for what it claims.
    if (isGeneratedEntryUnit(name, jobs.value(name))) {
      const auto entry = entryFromSource(jobs.value(name).sourcePath, env);
      if (entry && entry->unitName() == name) {
        if (!entries.contains(entry->plistPath)) extra << *entry;
        entries.insert(entry->plistPath);
        continue;
      }
    }
    const QString path = jobs.value(name).fragmentPath;
    LaunchItem item;
    item.label = name;
    item.kind = kind;
    item.plistPath = path;
    item.scope = path.isEmpty() ? LaunchItemScope::user : scopeOfPath(path, home, env.uid);
    if (!path.isEmpty()) {
      const DefinitionFiles::Read read = DefinitionFiles::read(QFile::encodeName(path));
      item.tooLargeToRead = read.tooLarge;
      item.unreadable = DefinitionFiles::unreadableReason(read);
      if (read.bytes)
        UnitReading::fill(item, SystemdUnitText::parse(QString::fromUtf8(*read.bytes)), path, {},
                          managerOf(kind, env));
    }
    extra << item;
  }
}

}  // namespace

LiveState liveState(const QList<LaunchItem>& items) { return liveState(items, {}, {}); }

LiveState liveState(const QList<LaunchItem>& items, const LiveState& previous, const LaunchChanges& changes) {
  const Environment env = environment();
  QStringList user, system;
  QSet<QString> seen;
  for (const LaunchItem& item : items) {
    const QString unit = item.unitName();
    // A template is never run itself; asking for it only risks an error for the whole query.
    if (item.isTemplate() || !isValidUnitName(unit)) continue;
    const bool daemon = item.kind == LaunchItemKind::daemon;
    const QString key = (daemon ? QStringLiteral("s:") : QStringLiteral("u:")) + unit;
    if (seen.contains(key)) continue;
    seen.insert(key);
    (daemon ? system : user) << unit;
    // Handed to systemctl below only where no bus answers: one that would block it for good is left out.
    if (!env.useBus && BlockingDropIns::blockingEntry(unit, env.folders.folders, item.kind)) (daemon ? system : user).removeLast();
  }
  LiveState state;
  // The manager's own answer when a bus reaches it; systemctl only where none does.
  // A manager that was reached but did not answer in time: systemctl would wait on it as well.
  bool userStalled = false, systemStalled = false;
  if (env.useBus) {
    auto answerOf = [&items](const std::optional<LaunchManagerAnswer>& last, const ManagerChanges& changed,
                             LaunchItemKind kind, auto connect, bool& stalled) -> std::optional<LaunchManagerAnswer> {
      if (last && changed.quiet()) return last;
      if (changed.stalled) {
        stalled = true;
        return std::nullopt;
      }
      const SystemdManager::Connection bus = connect();
      stalled = bus.isStalled();
      if (!bus.isValid()) return std::nullopt;
      const QSet<QString> scanned = unitNames(items, kind);
      if (last && changed.watched && !changed.everything) {
        LaunchManagerAnswer updated = *last;
        if (updated.update(bus, changed.files, changed.units, scanned)) return updated;
        if ((stalled = SystemdManager::isStalled(bus.name()))) return std::nullopt;
      }
      auto answer = LaunchManagerAnswer::ask(bus, scanned);
      stalled = !answer && SystemdManager::isStalled(bus.name());
      return answer;
    };
    state.systemAnswer = answerOf(previous.systemAnswer, changes.system, LaunchItemKind::daemon,
                                  &SystemdManager::Connection::system, systemStalled);
    state.userAnswer = answerOf(previous.userAnswer, changes.user, LaunchItemKind::agent,
                                &SystemdManager::Connection::user, userStalled);
    // The last answer is kept, marked as old, until the manager answers again.
    if (!state.systemAnswer && systemStalled && previous.systemAnswer) {
      state.systemAnswer = previous.systemAnswer;
      state.systemStale = true;
    }
    if (!state.userAnswer && userStalled && previous.userAnswer) {
      state.userAnswer = previous.userAnswer;
      state.userStale = true;
    }
    if (state.systemAnswer) {
      deriveFrom(*state.systemAnswer, LaunchItemKind::daemon, items, env, state.system, state.extra);
      state.systemAnswered = true;
    }
    if (state.userAnswer) {
      deriveFrom(*state.userAnswer, LaunchItemKind::agent, items, env, state.user, state.extra);
      state.userAnswered = true;
    }
  }
  state.systemStalled = systemStalled;
  state.userStalled = userStalled;
  // Refused at once where systemd is not PID 1, at the cost of a process per refresh.
  if (!state.systemAnswered && !systemStalled && env.systemBooted)
    if (const auto jobs = showJobs(false, system)) {
      state.system = *jobs;
      state.systemAnswered = true;
    }
  if (!state.userAnswered && !userStalled)
    if (const auto jobs = showJobs(true, user)) {
      state.user = *jobs;
      state.userAnswered = true;
    }
  if (std::any_of(items.cbegin(), items.cend(), [](const LaunchItem& item) { return item.isAutostart(); }))
    state.desktopApps = DesktopApps::running(KernelRoot(), env.uid,
                                             state.userAnswer ? state.userAnswer->controlGroup : QString());
  for (const DesktopApps::Running& app : std::as_const(state.desktopApps))
    if (const auto image = LibProc::executablePath(app.pid); image && !image->path.isEmpty())
      state.desktopAppImages.insert(app.pid, image->path);
  return state;
}

}  // namespace LaunchItemScanner
