/*
 * Runs the triage rules over one refresh: it groups listening ports by pid, or by owner when no
 * process holds them, hands processes with their rows to evaluateProcess(), then collapses and
 * sorts what was raised. The other evaluate() overloads end in the one that takes a Memo, which
 * reuses a process's findings when nothing the rules read of it has changed. The remaining
 * functions supply location prefixes, executable dates, job ages and display text. The prefixes
 * sit behind a mutex; a Memo has no lock, so two calls must not use one at the same time.
 */
#include "services/TriageRules.h"

#include <QFile>
#include <QMap>
#include <QMutex>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "models/SocketInfo.h"
#include "platform/HomeFolder.h"
#include "services/TriageJudged.h"

namespace TriageRules {

using detail::endpoint;
using detail::evaluateProcess;

namespace {

constexpr double kNewJobWindowSeconds = 1209600.0;  // 14 days
constexpr double kSecondsPerDay = 86400.0;
constexpr int kListedEndpoints = 6;
const QString kSubtitleSeparator = QStringLiteral(" \u00B7 ");

// Guards the overrides and the cache below. A setter resets the cache under the same lock, so the
// next volatilePrefixes() builds the list from the new value.
QMutex prefixMutex;
std::optional<QString> homeOverride;
std::optional<QString> runtimeOverride;
std::optional<QStringList> prefixCache;

// The user's runtime folder is a tmpfs emptied at logout, as temporary as /tmp.
QStringList buildPrefixes(const QString& home, const QString& runtime) {
  // The closing slash keeps startsWith() to whole folders: `/tmp/` does not match `/tmpfile`. The
  // first prefix that matches is the one reported, so the order matters.
  QStringList prefixes{home + QStringLiteral("/Downloads/"), QStringLiteral("/tmp/"), QStringLiteral("/var/tmp/"),
                       QStringLiteral("/dev/shm/")};
  // A relative value is ignored, and `/` or `//` adds nothing, since a prefix of `/` would match
  // every absolute path. `/run/user/1000` becomes `/run/user/1000/` and stands before the wider
  // `/run/user/`, so the narrower folder is named.
  if (runtime.startsWith(QLatin1Char('/')) && runtime.size() > 1) {
    QString folder = runtime;
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (!folder.isEmpty()) prefixes << folder + QLatin1Char('/');
  }
  prefixes << QStringLiteral("/run/user/");
  prefixes.removeDuplicates();
  return prefixes;
}

}  // namespace

const QSet<quint16>& debugPorts() {
  static const QSet<quint16> ports{9229, 5858, 5005, 2345};
  return ports;
}

const QSet<quint16>& discoveryPorts() {
  static const QSet<quint16> ports{5353, 5355, 1900, 137, 138};
  return ports;
}

QStringList volatilePrefixes() {
  QMutexLocker lock(&prefixMutex);
  if (!prefixCache)
    prefixCache = buildPrefixes(homeOverride.value_or(realHomeDirectory()),
                                runtimeOverride.value_or(qEnvironmentVariable("XDG_RUNTIME_DIR")));
  return *prefixCache;
}

void setHomeDirectory(const std::optional<QString>& home) {
  QMutexLocker lock(&prefixMutex);
  homeOverride = home;
  prefixCache.reset();
}

void setRuntimeDirectory(const std::optional<QString>& runtime) {
  QMutexLocker lock(&prefixMutex);
  runtimeOverride = runtime;
  prefixCache.reset();
}

const QStringList& toolchainMarkers() {
  static const QStringList markers{
      QStringLiteral("/.cargo/"),        QStringLiteral("/.rustup/"),      QStringLiteral("/.nvm/"),
      QStringLiteral("/.bun/"),          QStringLiteral("/go/bin/"),       QStringLiteral("/node_modules/"),
      QStringLiteral("/.linuxbrew/"),    QStringLiteral("/usr/local/Cellar/"), QStringLiteral("/.local/bin/"),
      QStringLiteral("/.pyenv/"),        QStringLiteral("/.asdf/"),        QStringLiteral("/.volta/"),
      QStringLiteral("/Python.framework/"), QStringLiteral("/.local/share/uv/python/")};
  return markers;
}

bool isToolchain(const std::optional<QString>& path) {
  if (!path) return false;
  return std::any_of(toolchainMarkers().begin(), toolchainMarkers().end(),
                     [&](const QString& marker) { return path->contains(marker); });
}

QString signingEvidence(SigningKind kind) { return signingLongName(kind); }

QString subtitle(const ProcessEntry& process, const std::optional<QString>& detail) {
  QStringList parts{process.name};
  if (detail && *detail != process.name) parts << *detail;
  parts << (process.pid > 0 ? QStringLiteral("PID ") + QString::number(process.pid) : process.user);
  return parts.join(kSubtitleSeparator);
}

QString list(const QList<PortEntry>& rows) {
  QStringList endpoints;
  endpoints.reserve(rows.size());
  for (const auto& row : rows) endpoints << endpoint(row);
  // Sorted as text, so the same rows give the same string in whatever order they came. Eight
  // endpoints show six and ` +2 more`.
  std::sort(endpoints.begin(), endpoints.end());
  if (endpoints.size() <= kListedEndpoints) return endpoints.join(QStringLiteral(", "));
  return endpoints.first(kListedEndpoints).join(QStringLiteral(", ")) + QStringLiteral(" +") +
         QString::number(endpoints.size() - kListedEndpoints) + QStringLiteral(" more");
}

std::optional<QDateTime> executableModified(const std::optional<QString>& path) {
  if (!path) return std::nullopt;
  QString file = *path;
  // A replaced executable reads back from /proc with this suffix; the new file keeps the path.
  static const QString deleted = QStringLiteral(" (deleted)");
  if (file.endsWith(deleted)) file.chop(deleted.size());
  struct stat info {};
  // lstat() does not follow links, so a symbolic link gives its own date, not its target's; when
  // the call fails there is no date.
  if (::lstat(QFile::encodeName(file).constData(), &info) != 0) return std::nullopt;
  const qint64 ms = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QHash<QString, std::optional<QDateTime>> executableDates(const QList<ProcessEntry>& processes) {
  QHash<QString, std::optional<QDateTime>> dates;
  for (const auto& process : processes) {
    if (!detail::judgedWithError(process)) continue;
    const std::optional<QString> path = detail::datedPath(process);
    // A path whose date cannot be read is stored with nullopt, so processes that share it do not
    // cause a second read.
    if (path && !dates.contains(*path)) dates.insert(*path, executableModified(path));
  }
  return dates;
}

std::optional<qint64> jobAgeDays(const LaunchJobInfo& job, const QDateTime& now) {
  if (!job.modified) return std::nullopt;
  const double age = job.modified->msecsTo(now) / 1000.0;
  // An age of exactly 14 days is already out. 36 hours is 129600 s, or 1.5 days, truncated to 1; a
  // date in the future gives a negative age, which passes this check and truncates toward zero.
  if (!(age < kNewJobWindowSeconds)) return std::nullopt;
  return static_cast<qint64>(std::trunc(age / kSecondsPerDay));
}

bool readSame(const QList<ProcessEntry>& a, const QList<ProcessEntry>& b) {
  if (a.size() != b.size()) return false;
  // Implicitly shared lists with the same buffer are equal without a walk. Otherwise entries are
  // compared by position, so a changed order counts as a difference.
  if (a.constData() == b.constData()) return true;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!a[i].sameButLoad(b[i])) return false;
  return true;
}

QList<Finding> evaluate(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports,
                        const QHash<qint32, LaunchJobInfo>& jobs, const QDateTime& now, qint32 skipping) {
  return evaluate(processes, ports, jobs, now, skipping, executableDates(processes));
}

QList<Finding> evaluate(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports,
                        const QHash<qint32, LaunchJobInfo>& jobs, const QDateTime& now, qint32 skipping,
                        const QHash<QString, std::optional<QDateTime>>& executableDates) {
  // An empty memo matches no process, so the rules run for all that are not skipped.
  Memo fresh;
  return evaluate(processes, ports, jobs, now, skipping, executableDates, fresh);
}

QList<Finding> evaluate(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports,
                        const QHash<qint32, LaunchJobInfo>& jobs, const QDateTime& now, qint32 skipping,
                        const QHash<QString, std::optional<QDateTime>>& executableDates, Memo& memo) {
  QHash<qint32, QList<PortEntry>> listeningByPid;
  // Listeners no listed process holds are judged as owners of their own, one per owner word and
  // user, of whom nothing is known: no signature, no path, no start.
  QMap<std::pair<int, quint32>, QList<PortEntry>> hiddenByOwner;
  for (const auto& row : ports) {
    if (!row.isListening) continue;
    if (row.hasProcess())
      listeningByPid[row.pid] << row;
    else
      hiddenByOwner[{int(row.owner), row.uid}] << row;
  }

  const QStringList prefixes = volatilePrefixes();
  // Changed prefixes void the whole memo for this call, because location findings depend on them.
  const bool samePrefixes = prefixes == memo.m_prefixes;
  const QList<PortEntry> none;
  const auto listening = [&none](const QHash<qint32, QList<PortEntry>>& byPid, qint32 pid) -> const QList<PortEntry>& {
    const auto it = byPid.constFind(pid);
    return it == byPid.cend() ? none : *it;
  };
  const auto jobAt = [](const QHash<qint32, LaunchJobInfo>& byPid, qint32 pid) -> const LaunchJobInfo* {
    const auto it = byPid.constFind(pid);
    return it == byPid.cend() ? nullptr : &*it;
  };
  const auto dateOf = [](const QHash<QString, std::optional<QDateTime>>& dates, const ProcessEntry& p) {
    const std::optional<QString> path = detail::datedPath(p);
    return path ? dates.value(*path) : std::nullopt;
  };
  // What the rules read of a process, against what they read of the one on its pid last time.
  const auto readsSame = [&](const ProcessEntry& process, std::optional<qint64> jobAge) {
    const auto index = memo.m_indexOf.constFind(process.pid);
    if (!samePrefixes || index == memo.m_indexOf.cend()) return false;
    if (!memo.m_processes.at(*index).sameButLoad(process)) return false;
    if (listening(memo.m_listening, process.pid) != listening(listeningByPid, process.pid)) return false;
    const LaunchJobInfo* job = jobAt(jobs, process.pid);
    const LaunchJobInfo* before = jobAt(memo.m_jobs, process.pid);
    // Two jobs are compared by value. Otherwise the pointers are equal only when both are null, so
    // a job that came or went counts as a change.
    if (job && before ? !(*job == *before) : job != before) return false;
    // The age is compared by itself: a job going from 3 to 4 days is unchanged as a record, but
    // its finding's title names the days.
    return jobAge == memo.m_jobAges.value(process.pid) &&
           dateOf(executableDates, process) == dateOf(memo.m_dates, process);
  };

  QHash<qint32, qsizetype> indexOf;
  indexOf.reserve(processes.size());
  QHash<qint32, std::optional<qint64>> jobAges;
  QHash<qint32, QList<Finding>> raisedBy;
  memo.m_evaluated = 0;
  QList<Finding> raised;
  for (qsizetype i = 0; i < processes.size(); ++i) {
    const ProcessEntry& process = processes[i];
    if (process.pid == skipping) continue;
    const QList<PortEntry>& rows = listening(listeningByPid, process.pid);
    if (indexOf.contains(process.pid)) {  // a pid listed twice is read as it is, and kept once
      evaluateProcess(process, rows, jobs, now, prefixes, executableDates, raised);
      continue;
    }
    indexOf.insert(process.pid, i);
    std::optional<qint64> jobAge;
    if (const LaunchJobInfo* job = jobAt(jobs, process.pid)) {
      jobAge = jobAgeDays(*job, now);
      if (jobAge) jobAges.insert(process.pid, jobAge);
    }
    QList<Finding> own;
    if (readsSame(process, jobAge)) {
      // A pid missing from m_raised gives an empty list, which is right: it was read last time and
      // raised nothing.
      own = memo.m_raised.value(process.pid);
    } else {
      ++memo.m_evaluated;
      evaluateProcess(process, rows, jobs, now, prefixes, executableDates, own);
    }
    if (own.isEmpty()) continue;
    // Appended before `own` is moved into raisedBy, since its content is gone after that.
    raised << own;
    raisedBy.insert(process.pid, std::move(own));
  }
  // The memo is not used here: owners are evaluated on every call. first() is valid because a key
  // exists only once a row was appended, and QMap's key order keeps the order of these findings
  // steady.
  for (auto it = hiddenByOwner.cbegin(); it != hiddenByOwner.cend(); ++it) {
    ProcessEntry owner;
    owner.uid = it.key().second;
    owner.user = it->first().user;
    owner.name = it->first().processName;
    owner.signature = SignatureInfo::unknown();
    evaluateProcess(owner, *it, jobs, now, prefixes, executableDates, raised);
  }
  // Stored only after the loop, since readsSame() compares with the previous call until then. The
  // hashes moved from here must not be read afterwards.
  memo.m_processes = processes;
  memo.m_indexOf = std::move(indexOf);
  memo.m_listening = std::move(listeningByPid);
  memo.m_jobs = jobs;
  memo.m_jobAges = std::move(jobAges);
  memo.m_dates = executableDates;
  memo.m_raised = std::move(raisedBy);
  memo.m_prefixes = prefixes;
  // The memo keeps findings as they were raised, so collapse() merges reused and new ones alike.
  return sorted(collapse(raised));
}

}  // namespace TriageRules
