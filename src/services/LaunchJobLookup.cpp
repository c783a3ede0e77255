/*
 * Turns a batch of processes into job facts in two passes. The first resolves a process's control
 * group to a job and collects unit names by manager; the second builds the results from what the
 * managers said. In between, askManager fills a cache shared by callers on different threads,
 * which cachedFacts then reads, so asking has to come before reading. Where a manager gave no unit
 * file, the path the resolver found and the files beside it usually stand in. One mutex guards the
 * cache and the pauses, and it is not held while a manager is being queried.
 */
#include "services/LaunchJobLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodeSignatureReader.h"
#include "platform/KernelRoot.h"
#include "platform/SystemdManager.h"
#include "services/LaunchItemScanner.h"
#include "services/ScriptArguments.h"

namespace LaunchJobLookup {

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype kMaxCmdlineBytes = 64 * 1024;
// An answer younger than this is reused, so a changed command list can go unnoticed that long.
// File dates are not cached: jobs() reads them anew on each lookup.
constexpr auto kDefinitionAge = std::chrono::seconds(60);
// A manager that stalled is not asked again for this long: every refresh meanwhile takes the folders' word.
constexpr auto kStallPause = std::chrono::seconds(10);

// What the manager said of a unit: its files (fragment, drop-ins, its triggers' and theirs) and its commands.
struct Facts {
  // Empty when the manager gave no absolute path; jobs() then turns to the folders.
  QString fragmentPath;
  QStringList files;
  QList<SystemdManager::Command> commands;
};

struct Cached {
  Facts facts;
  // When the query began, not when its answer came, so the age includes the wait.
  Clock::time_point at;
};

QMutex cacheLock;
QHash<QString, Cached> cache;                   // by manager key and unit
QHash<QString, Clock::time_point> pausedUntil;  // by manager key
// Outside the mutex and overwritten by each jobs() call, whichever thread makes it.
std::atomic<bool> lastStalled{false};

// Keys are "system" or "u" and a uid: "u1000" gives 1000 here and, for root, the folder
// /run/user/1000.
SystemdManager::Connection connectionOf(const QString& managerKey) {
  if (managerKey == QLatin1String("system")) return SystemdManager::Connection::system();
  const quint32 uid = managerKey.mid(1).toUInt();
  if (uid == static_cast<quint32>(::getuid())) return SystemdManager::Connection::user();
  // Only root reaches another user's manager, on its private socket.
  if (::getuid() != 0) return {};
  return SystemdManager::Connection::userAt(QStringLiteral("/run/user/%1").arg(uid));
}

// Asks one manager about the units it has not been asked about lately, all in one pass, and its triggers in a
// second; fills the cache. Returns whether it stalled.
bool askManager(const QString& managerKey, const QSet<QString>& units) {
  const auto now = Clock::now();
  QStringList missing;
  {
    QMutexLocker lock(&cacheLock);
    const auto paused = pausedUntil.constFind(managerKey);
    // During a pause this reports a stall without asking, even when the units are all cached. The
    // caller can still use older entries, as cachedFacts does not look at their age.
    if (paused != pausedUntil.cend() && now < *paused) return true;
    for (const QString& unit : units) {
      // The manager key is part of the cache key, so a unit name that exists under two managers
      // has two entries.
      const auto it = cache.constFind(managerKey + QLatin1Char(':') + unit);
      if (it == cache.cend() || now - it->at >= kDefinitionAge || now < it->at) missing << unit;
    }
  }
  if (missing.isEmpty()) return false;
  const SystemdManager::Connection bus = connectionOf(managerKey);
  // Takes the mutex itself, so it must be called with the mutex free. The pause counts from a new
  // clock reading, after the time already spent waiting.
  auto pause = [&] {
    QMutexLocker lock(&cacheLock);
    pausedUntil.insert(managerKey, Clock::now() + kStallPause);
    return true;
  };
  // A connection that failed without stalling sets no pause, so the next lookup tries again.
  if (!bus.isValid()) return bus.isStalled() ? pause() : false;
  const auto answered = bus.properties(missing);
  if (!answered) return SystemdManager::isStalled(bus.name()) ? pause() : false;
  QSet<QString> triggers;
  // Triggers already in the first answer are not asked about twice, and names systemd would refuse
  // are left out because one could fail the whole query.
  for (const SystemdManager::Properties& p : *answered)
    for (const QString& trigger : p.triggeredBy)
      if (!answered->contains(trigger) && LaunchItemScanner::isValidUnitName(trigger)) triggers.insert(trigger);
  QHash<QString, SystemdManager::Properties> triggerFacts;
  // If this second query fails, the units are still cached, just without the files of these
  // triggers.
  if (!triggers.isEmpty())
    if (const auto more = bus.properties(QStringList(triggers.cbegin(), triggers.cend()))) triggerFacts = *more;
  QMutexLocker lock(&cacheLock);
  // Checked before the new entries go in, so the cache can pass 4096 by one answer's units.
  if (cache.size() > 4096) cache.clear();
  for (auto it = answered->cbegin(); it != answered->cend(); ++it) {
    Facts facts;
    if (it->fragmentPath.startsWith(QLatin1Char('/'))) {
      facts.fragmentPath = it->fragmentPath;
      facts.files << it->fragmentPath;
    }
    facts.files << it->dropInPaths;
    for (const QString& trigger : it->triggeredBy) {
      // Points into one of the two hashes, which works because neither is changed while the loop
      // runs.
      const SystemdManager::Properties* t = answered->contains(trigger)       ? &*answered->constFind(trigger)
                                            : triggerFacts.contains(trigger) ? &*triggerFacts.constFind(trigger)
                                                                             : nullptr;
      if (!t) continue;
      if (t->fragmentPath.startsWith(QLatin1Char('/'))) facts.files << t->fragmentPath;
      facts.files << t->dropInPaths;
    }
    facts.commands = it->execStartPre + it->execStart;
    cache.insert(managerKey + QLatin1Char(':') + it.key(), {facts, now});
  }
  return false;
}

// No entry and an entry with an empty fragmentPath differ: in the first case the manager has not
// described the unit, in the second it did but named no unit file. jobs() treats them differently
// for other users' units.
std::optional<Facts> cachedFacts(const QString& managerKey, const QString& unit) {
  QMutexLocker lock(&cacheLock);
  const auto it = cache.constFind(managerKey + QLatin1Char(':') + unit);
  if (it == cache.cend()) return std::nullopt;
  return it->facts;
}

QStringList commandLine(qint32 pid) {
  const auto bytes = KernelRoot::readFile("/proc/" + QByteArray::number(pid) + "/cmdline", kMaxCmdlineBytes);
  if (!bytes) return {};
  QStringList argv;
  // The kernel ends each argument with a zero byte, so "python3\0x.py\0" splits into three words,
  // the last empty. The loop below drops it, along with any empty arguments at the end of the real
  // command line.
  for (const QByteArray& word : bytes->split('\0')) argv << QFile::decodeName(word);
  while (!argv.isEmpty() && argv.last().isEmpty()) argv.removeLast();
  return argv;
}

// The unit's file with its drop-ins and the timers, paths and sockets of its name beside it, from the folders.
QStringList filesBeside(const QString& unitPath, const QString& unit) {
  QStringList files{unitPath};
  const QString folder = QFileInfo(unitPath).path();
  // Cuts at the last dot, so "a.b.service" looks for "a.b.timer" and its siblings.
  const QString base = unit.left(unit.lastIndexOf(QLatin1Char('.')));
  // Kept apart from files because the loop below appends drop-ins to files while walking this
  // list.
  QStringList definitions{unitPath};
  for (const char* type : {".timer", ".path", ".socket"}) {
    const QString trigger = folder + QLatin1Char('/') + base + QLatin1String(type);
    if (QFileInfo::exists(trigger)) {
      files << trigger;
      definitions << trigger;
    }
  }
  for (const QString& definition : std::as_const(definitions)) {
    const QString dropIns = definition + QStringLiteral(".d");
    // QDir::System also lists dangling links, which newestDate can still date by the link itself.
    for (const QString& conf : QDir(dropIns).entryList({QStringLiteral("*.conf")}, QDir::Files | QDir::System, QDir::Name))
      files << dropIns + QLatin1Char('/') + conf;
  }
  return files;
}

// A link a package made (/bin/sh) is judged by the file it names, as the process running it is.
bool isPackaged(const QString& path) {
  if (CodeSignatureReader::read(path).kind == SigningKind::apple) return true;
  const QString real = QFileInfo(path).canonicalFilePath();
  return !real.isEmpty() && real != path && CodeSignatureReader::read(real).kind == SigningKind::apple;
}

// What the manager's commands run: each program, and the script an interpreter among them runs.
void addPrograms(LaunchJobInfo& info, const QList<SystemdManager::Command>& commands) {
  for (const SystemdManager::Command& c : commands) {
    QStringList found;
    if (c.path.startsWith(QLatin1Char('/'))) found << QDir::cleanPath(c.path);
    // No working folder is known for a manager's command, so a relative script stays relative and
    // is skipped.
    if (const auto script = scriptOf(c.argv, QString(), c.path); script && script->startsWith(QLatin1Char('/')))
      found << QDir::cleanPath(*script);
    for (const QString& program : std::as_const(found)) {
      // A program shared by several commands is listed and checked for a package once.
      if (info.programs.contains(program)) continue;
      info.programs << program;
      if (!isPackaged(program)) info.ownPrograms << program;
    }
  }
}

struct Located {
  Process process;
  LaunchOriginResolver::ControlGroup group;
  LaunchOriginResolver::JobRef ref;
  QString managerKey;  // empty for an autostart entry
};

}  // namespace

std::optional<Definition> parseDefinition(const QString& showOutput) {
  Definition definition;
  for (const QString& line : showOutput.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("FragmentPath=")))
      definition.fragmentPath = line.mid(13).trimmed();
    else if (line.startsWith(QLatin1String("DropInPaths=")))
      definition.dropInPaths = line.mid(12).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  }
  // Without an absolute fragment path the drop-ins are discarded too.
  if (!definition.fragmentPath.startsWith(QLatin1Char('/'))) return std::nullopt;
  return definition;
}

std::optional<QDateTime> newestDate(const QStringList& paths) {
  std::optional<qint64> newest;
  for (const QString& path : paths) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // The link first, then its target. A dangling link still counts through lstat, and a missing
    // path adds nothing.
    for (const bool follow : {false, true}) {
      if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0) continue;
      // The modification time can be set back at will; the change time only moves forward with the clock.
      for (const timespec& t : {st.st_mtim, st.st_ctim}) {
        // Widened before multiplying so the product cannot overflow a 32-bit time_t. For example,
        // 1700000000 s and 123456789 ns give 1700000000123.
        const qint64 ms = qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
        if (!newest || ms > *newest) newest = ms;
      }
    }
  }
  if (!newest) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(*newest, Qt::UTC);
}

std::optional<QString> scriptOf(const QStringList& argv, const QString& cwd, const QString& program) {
  const ScriptArguments::Reading reading = ScriptArguments::read(argv, program);
  if (reading.kind != ScriptArguments::Reading::Kind::file) return std::nullopt;
  const QString& word = reading.word;
  // With cwd "/home/u", "x.py" becomes "/home/u/x.py". The result is not normalised; callers here
  // apply cleanPath themselves.
  return word.startsWith(QLatin1Char('/')) || cwd.isEmpty() ? word : cwd + QLatin1Char('/') + word;
}

bool managerStalled() { return lastStalled.load(); }

QHash<qint32, LaunchJobInfo> jobs(LaunchOriginResolver& resolver, const QList<Process>& processes) {
  const quint32 me = static_cast<quint32>(::getuid());
  QList<Located> located;
  QHash<QString, QSet<QString>> unitsByManager;
  for (const Process& process : processes) {
    const auto group = process.controlGroup ? LaunchOriginResolver::parseControlGroup(*process.controlGroup)
                                            : resolver.controlGroup(process.pid);
    if (!group) continue;
    const auto ref = resolver.job(*group);
    if (!ref) continue;
    Located l{process, *group, *ref, {}};
    // Autostart entries and names systemd would refuse keep an empty managerKey, so no manager is
    // asked about them and their own file is the one dated.
    if (!ref->label.endsWith(QLatin1String(".desktop")) && LaunchItemScanner::isValidUnitName(group->unit)) {
      const bool userManager = group->userManager && !group->unit.startsWith(QLatin1String("user@"));
      l.managerKey = userManager ? QStringLiteral("u") + QString::number(group->uid.value_or(process.uid))
                                 : QStringLiteral("system");
      unitsByManager[l.managerKey].insert(group->unit);
    }
    located << l;
  }
  bool stalled = false;
  // askManager stands left of the ||, so the remaining managers are still asked after one has
  // stalled.
  for (auto it = unitsByManager.cbegin(); it != unitsByManager.cend(); ++it)
    stalled = askManager(it.key(), *it) || stalled;
  lastStalled = stalled;

  QHash<qint32, LaunchJobInfo> out;
  for (const Located& l : std::as_const(located)) {
    LaunchJobInfo info;
    info.label = l.ref.label;
    info.plistPath = l.ref.plistPath;
    QStringList files;
    if (!l.managerKey.isEmpty()) {
      const auto facts = cachedFacts(l.managerKey, l.group.unit);
      if (facts && !facts->fragmentPath.isEmpty()) {
        info.plistPath = facts->fragmentPath;
        files = facts->files;
      } else if (!facts && l.managerKey != QLatin1String("system") && l.managerKey.mid(1).toUInt() != me) {
        // Another user's unit the manager did not name: this user's folders would only find a namesake.
        info.plistPath.clear();
      }
      // Runs even when the facts hold no unit file, since the commands are known regardless.
      if (facts) addPrograms(info, facts->commands);
    }
    // Reached for autostart entries and for units whose file did not come from the manager.
    if (files.isEmpty() && !info.plistPath.isEmpty())
      files = l.managerKey.isEmpty() ? QStringList{info.plistPath} : filesBeside(info.plistPath, l.group.unit);
    if (!files.isEmpty()) info.modified = newestDate(files);
    info.datedBy = files;

    const qint32 pid = l.process.pid;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
    if (const auto script = scriptOf(commandLine(pid), cwd, exe)) {
      info.script = QDir::cleanPath(*script);
      info.scriptPackaged = isPackaged(*info.script);
    }
    out.insert(pid, info);
  }
  return out;
}

// A batch of one, which also replaces what managerStalled() reports. The uid matters only when the
// control group names none.
std::optional<LaunchJobInfo> job(LaunchOriginResolver& resolver, qint32 pid, quint32 uid) {
  const QHash<qint32, LaunchJobInfo> found = jobs(resolver, {Process{pid, uid, std::nullopt}});
  const auto it = found.constFind(pid);
  if (it == found.cend()) return std::nullopt;
  return *it;
}

}  // namespace LaunchJobLookup
