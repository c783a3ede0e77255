#include "services/LaunchItemScanner.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/HomeFolder.h"
#include "platform/LibProc.h"
#include "platform/SystemdManager.h"
#include "services/AutostartState.h"
#include "services/DefinitionFiles.h"
#include "services/DesktopEntryText.h"
#include "services/LaunchUnitCode.h"
#include "services/SystemdUnitText.h"
#include "services/UnitReading.h"
#include "services/BlockingDropIns.h"

namespace LaunchItemScanner {

namespace {

QMutex environmentMutex;
std::optional<Environment> current;

// What every definition takes from where its file was found.
LaunchItem itemAt(const DefinitionFiles::Unit& found) {
  LaunchItem item;
  item.label = found.name;
  item.kind = found.folder.kind;
  item.scope = found.folder.scope;
  item.plistPath = QFile::decodeName(found.native);
  item.nativePath = found.native;
  item.tooLargeToRead = found.read.tooLarge;
  if (!found.masked) item.unreadable = DefinitionFiles::unreadableReason(found.read);
  return item;
}

UnitSpecifiers::Manager managerOf(LaunchItemKind kind, const Environment& env) {
  return kind == LaunchItemKind::daemon ? UnitSpecifiers::Manager::forSystem()
                                        : UnitSpecifiers::Manager::forUser(env.home, env.uid);
}

LaunchItem itemFromUnit(const DefinitionFiles::Unit& found, const DefinitionFiles::Tree& tree, const Environment& env) {
  LaunchItem item = itemAt(found);
  item.disabledInPlist = found.masked;
  item.isDisabled = found.masked;
  item.runAtLoad = tree.enabled.contains(found.name);
  if (found.masked) item.unitFileState = QStringLiteral("masked");
  if (!found.read.bytes) return item;
  const SystemdUnitText unit = UnitReading::withDropIns(*found.read.bytes, tree.dropInsOf(found.name));
  item.unitFileState = UnitReading::fileState(unit, found, tree);
  UnitReading::fill(item, unit, item.plistPath, tree, managerOf(item.kind, env));
  return item;
}

LaunchItem itemFromEntry(const DefinitionFiles::Unit& found, const Environment& env) {
  LaunchItem item = itemAt(found);
  item.unreadable = DefinitionFiles::unreadableReason(found.read);
  if (!found.read.bytes) return item;
  const DesktopEntryText entry = DesktopEntryText::parse(QString::fromUtf8(*found.read.bytes));
  if (const auto exec = entry.value(QStringLiteral("Exec"))) {
    item.arguments = DesktopEntryText::execWords(*exec);
    // What ends up running, not the env, shell or flatpak that starts it.
    if (!item.arguments.isEmpty())
      item.program = LaunchUnitCode::startedProgram(
          item.arguments, qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts),
          LaunchUnitCode::flatpakInstallations(env.home));
  }
  const QStringList& desktops = env.desktops;
  item.runAtLoad = entry.hasGroup() && entry.startsAtLogin(desktops);
  item.disabledInPlist = entry.boolean(QStringLiteral("Hidden"), false) ||
                         !entry.boolean(QStringLiteral("X-GNOME-Autostart-enabled"), true);
  item.isDisabled = item.disabledInPlist;
  return item;
}

bool isActive(const LiveJob& job) {
  return job.activeState == QLatin1String("active") || job.activeState == QLatin1String("activating") ||
         job.activeState == QLatin1String("reloading");
}

}  // namespace

Environment Environment::system() {
  Environment env;
  // HOME as the managers and the desktop see it; the password database only when it is unset.
  const QString home = qEnvironmentVariable("HOME");
  env.home = home.startsWith(QLatin1Char('/')) ? home : realHomeDirectory();
  env.folders = LaunchFolders::standard(LaunchFolders::configHome(env.home));
  env.uid = static_cast<quint32>(::getuid());
  env.systemctl = QFileInfo::exists(QStringLiteral("/usr/bin/systemctl")) ? QStringLiteral("/usr/bin/systemctl")
                                                                           : QStringLiteral("/bin/systemctl");
  env.desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  env.useBus = true;
  env.installsClientSide = systemctlInstallsClientSide();
  env.systemBooted = QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
  return env;
}

bool systemctlInstallsClientSide() {
  const auto truthy = [](const char* name) {
    const QByteArray v = qgetenv(name).trimmed().toLower();
    return v == "1" || v == "yes" || v == "y" || v == "true" || v == "t" || v == "on";
  };
  return !QFileInfo(QStringLiteral("/run/systemd/system")).isDir() || truthy("SYSTEMD_OFFLINE") ||
         truthy("SYSTEMCTL_INSTALL_CLIENT_SIDE");
}

Environment environment() {
  QMutexLocker lock(&environmentMutex);
  if (!current) current = Environment::system();  // the home is read once
  return *current;
}

void setEnvironment(const Environment& environment) {
  QMutexLocker lock(&environmentMutex);
  current = environment;
}

QList<LaunchFolder> directories() { return environment().folders.folders; }

// A file that cannot be read (a FIFO, a dangling link, no permission) is listed with the reason; each
// unit is read as its manager would load it, drop-ins in systemd's order and specifiers resolved.
QList<LaunchItem> definitions() {
  const Environment env = environment();
  const DefinitionFiles::Scan scan = DefinitionFiles::scan(env.folders.folders);
  QList<LaunchItem> items;
  items.reserve(scan.units.size());  // thousands of large items are not moved again at each growth
  for (const DefinitionFiles::Unit& unit : scan.units) {
    if (unit.folder.autostart)
      items.append(itemFromEntry(unit, env));
    else
      items.append(itemFromUnit(unit, unit.folder.kind == LaunchItemKind::daemon ? scan.system : scan.user, env));
    // Only a file outside the home can be a package's.
    LaunchItem& item = items.last();
    if (env.home.isEmpty() || !item.plistPath.startsWith(env.home + QLatin1Char('/')))
      item.definitionPackage = DefinitionFiles::owningPackage(item.nativePlistPath(), env.packages);
  }
  return items;
}

RawPlist rawPlistText(const QString& path) { return rawPlistText(QFile::encodeName(path)); }

namespace {

// One more file of the definition under its path: a drop-in, the timer, the timer's drop-ins.
void appendFile(QString& text, const QByteArray& path) {
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  text += QStringLiteral("\n# ") + QFile::decodeName(path);
  struct stat st {};
  QByteArray target(4096, '\0');
  const ssize_t n = ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)
                        ? ::readlink(path.constData(), target.data(), size_t(target.size()))
                        : -1;
  if (n > 0 && target.left(n) == "/dev/null") {
    text += QStringLiteral(" (a link to /dev/null: it masks this name)\n");
    return;
  }
  const DefinitionFiles::Read read = DefinitionFiles::read(path);
  if (read.tooLarge) {
    text += QStringLiteral(" (too large to show)\n");
    return;
  }
  if (!read.bytes) {
    text += QStringLiteral(" (unreadable: %1)\n").arg(DefinitionFiles::unreadableReason(read));
    return;
  }
  text += QLatin1Char('\n') + QString::fromUtf8(*read.bytes);
}

}  // namespace

RawPlist rawPlistText(const QByteArray& nativePath) { return rawPlistText(nativePath, {}); }

// The unit's drop-ins and the timer that starts it, with the timer's drop-ins, follow the file.
RawPlist rawPlistText(const QByteArray& nativePath, const QStringList& managerDropIns) {
  struct stat st {};
  if (::lstat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const DefinitionFiles::Read read = DefinitionFiles::read(nativePath);
  if (read.tooLarge) return {std::nullopt, true};
  if (!read.bytes) return {};
  QString text = QString::fromUtf8(*read.bytes);
  const QByteArray name = nativePath.mid(nativePath.lastIndexOf('/') + 1);
  if (!name.endsWith(".desktop")) {
    const QList<LaunchFolder> folders = directories();
    const QByteArray folder = nativePath.left(nativePath.lastIndexOf('/'));
    const QString unit = QFile::decodeName(name);
    QList<QByteArray> files;
    for (const QString& dropIn : managerDropIns) files << QFile::encodeName(dropIn);
    for (const LaunchFolder& f : folders) {
      if (QFile::encodeName(f.path) != folder) continue;
      const DefinitionFiles::Tree tree = DefinitionFiles::treeOf(folders, f.kind);
      if (managerDropIns.isEmpty()) files << tree.dropInsOf(unit);
      if (const auto timer = tree.timers.constFind(unit); timer != tree.timers.cend())
        files << timer->path << timer->dropIns;
      break;
    }
    for (const QByteArray& file : std::as_const(files)) {
      appendFile(text, file);
      if (text.size() > kMaxRawBytes) return {std::nullopt, true};
    }
  }
  if (text.toUtf8().size() > kMaxRawBytes) return {std::nullopt, true};
  return {text, false};
}

std::optional<QString> rawPlist(const QString& path) { return rawPlistText(path).text; }

bool isValidUnitName(const QString& name) {
  static const QStringList kTypes{
      QStringLiteral("service"), QStringLiteral("socket"), QStringLiteral("target"), QStringLiteral("device"),
      QStringLiteral("mount"),   QStringLiteral("automount"), QStringLiteral("swap"), QStringLiteral("timer"),
      QStringLiteral("path"),    QStringLiteral("slice"),  QStringLiteral("scope")};
  if (name.isEmpty() || name.size() > 255) return false;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || !kTypes.contains(name.mid(dot + 1))) return false;
  auto validChar = [](QChar c, bool at) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u':' ||
           u == u'_' || u == u'.' || u == u'\\' || u == u'-' || (at && u == u'@');
  };
  const QStringView body = QStringView(name).left(dot);
  const qsizetype at = body.indexOf(QLatin1Char('@'));
  const QStringView prefix = at < 0 ? body : body.left(at);
  if (prefix.isEmpty()) return false;  // "@x.service": systemd ignores it
  for (const QChar c : prefix)
    if (!validChar(c, false)) return false;
  if (at >= 0)
    for (const QChar c : body.mid(at + 1))
      if (!validChar(c, true)) return false;
  return true;
}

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

// The user's runtime folder: $XDG_RUNTIME_DIR, else /run/user/UID.
QString runtimeFolder(quint32 uid) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return runtime.startsWith(QLatin1Char('/')) ? runtime : QStringLiteral("/run/user/%1").arg(uid);
}

}  // namespace

// Where a unit file lives: the user's own (home and runtime folder), the machine's, or the distribution's.
LaunchItemScope scopeOfPath(const QString& path, const QString& home, quint32 uid) {
  const auto under = [&path](const QString& folder) {
    return folder.size() > 1 && path.startsWith(folder + QLatin1Char('/'));
  };
  if (!home.isEmpty() && under(home)) return LaunchItemScope::user;
  if (under(runtimeFolder(uid)) || under(QStringLiteral("/run/user/%1").arg(uid))) return LaunchItemScope::user;
  if (path.startsWith(QLatin1String("/etc/")) || path.startsWith(QLatin1String("/usr/local/")) ||
      path.startsWith(QLatin1String("/run/")))
    return LaunchItemScope::global;
  if (path.startsWith(QLatin1String("/usr/")) || path.startsWith(QLatin1String("/lib/")))
    return LaunchItemScope::apple;
  return LaunchItemScope::user;
}

namespace {

// The jobs and the extra items a manager's answer gives for the items.
void deriveFrom(const LaunchManagerAnswer& answer, LaunchItemKind kind, const QList<LaunchItem>& items,
                const Environment& env, QHash<QString, LiveJob>& jobs, QList<LaunchItem>& extra) {
  const QString& home = env.home;
  QHash<QString, std::optional<QString>> packages;  // by unit file, asked once
  for (const SystemdManager::Unit& u : answer.units) {
    LiveJob job = jobOfUnit(u);
    if (const auto p = answer.properties.constFind(u.name); p != answer.properties.cend()) addProperties(job, *p);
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
  for (const QString& name : std::as_const(loaded)) {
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

void ManagerChanges::merge(const ManagerChanges& later) {
  watched = later.watched;
  everything = everything || later.everything;
  files = files || later.files;
  units.unite(later.units);
  stalled = later.stalled;
}

void LaunchChanges::merge(const LaunchChanges& later) {
  user.merge(later.user);
  system.merge(later.system);
  definitions = definitions || later.definitions;
}

LaunchItem mergeItem(LaunchItem item, const LiveState& state, const MergeContext& context) {
  const Environment& env = context.env;
  const bool generator = context.generator;
  const bool daemon = item.kind == LaunchItemKind::daemon;
  const auto& jobs = daemon ? state.system : state.user;
  const auto job = jobs.constFind(item.unitName());
  const bool known = job != jobs.cend();
  item.isLoaded = known && job->loadState != QLatin1String("not-found") && isActive(*job);
  item.pid = item.isLoaded ? job->pid : std::nullopt;
  item.lastExitStatus = known ? job->lastExitStatus : std::nullopt;
  item.isDisabled = item.disabledInPlist;
  if (known) {
    // One the manager has not loaded keeps what our reading found wrong with it.
    if (!job->loadState.isEmpty()) {
      item.loadState = job->loadState;
      item.loadError = job->loadError;
    }
    // A unit whose activity the manager left out (a systemctl that printed only the file state) does not run.
    item.activeState = job->activeState.isEmpty() && !job->unitFileState.isEmpty() ? QStringLiteral("inactive")
                                                                                    : job->activeState;
    item.subState = job->subState;
    item.result = job->result;
    if (!item.isAutostart() && !job->unitFileState.isEmpty()) item.unitFileState = job->unitFileState;
    // What the manager runs, not what our reading of the file says.
    if (!job->starts.isEmpty()) {
      item.starts = job->starts;
      item.arguments = job->starts.first();
    }
    if (!job->program.isEmpty()) {
      item.program = job->program;
      item.startPre = job->startPre;
      item.startPost = job->startPost;
    }
    if (item.isLoaded && !job->runningProgram.isEmpty()) item.program = job->runningProgram;
    item.otherCode = job->code;
    // The file, drop-ins and package are those the manager loaded, wherever our reading found the name.
    const bool masked = job->loadState == QLatin1String("masked") || job->fragmentPath == QLatin1String("/dev/null");
    if (!item.isAutostart() && !masked && !job->fragmentPath.isEmpty() && job->fragmentPath != item.plistPath) {
      item.plistPath = job->fragmentPath;
      item.nativePath = QFile::encodeName(job->fragmentPath);
      item.scope = scopeOfPath(job->fragmentPath, env.home, env.uid);
      item.definitionPackage = job->fragmentPackage;
      item.unreadable.clear();
      item.tooLargeToRead = false;
    }
    if (!item.isAutostart() && job->fragmentPath == item.plistPath && job->fragmentPackage)
      item.definitionPackage = job->fragmentPackage;
    if (!item.isAutostart()) {
      item.dropInPaths = job->dropInPaths;
      item.needsReload = job->needsReload;
    }
  }
  // The manager lists what it has loaded: a unit it answered nothing of is one it does not run.
  if (!known && (daemon ? state.systemAnswered : state.userAnswered)) item.activeState = QStringLiteral("inactive");
  if (known && !item.isAutostart() && !job->unitFileState.isEmpty()) {
    const QString& fileState = job->unitFileState;
    item.isDisabled = fileState.startsWith(QLatin1String("masked")) || fileState == QLatin1String("disabled");
    item.runAtLoad = fileState.startsWith(QLatin1String("enabled"));
  }
  item = AutostartState::withRunningApp(AutostartState::withGeneratorState(item, state, generator), state.desktopApps);
  // A running entry's program is its running image, whatever launcher its command names.
  if (item.isAutostart() && item.isLoaded && item.pid)
    if (const auto image = state.desktopAppImages.constFind(*item.pid); image != state.desktopAppImages.cend())
      item.program = *image;
  return item;
}

MergeContext MergeContext::current() { return MergeContext{environment(), AutostartState::generatorInstalled()}; }

QList<LaunchItem> merge(const QList<LaunchItem>& items, const LiveState& state) {
  const MergeContext context = MergeContext::current();
  QList<LaunchItem> merged;
  merged.reserve(items.size() + state.extra.size());
  for (const LaunchItem& item : items) merged.append(mergeItem(item, state, context));
  for (const LaunchItem& item : state.extra) merged.append(mergeItem(item, state, context));
  return merged;
}

}  // namespace LaunchItemScanner
