#include "services/TriageRules.h"

#include <QFile>
#include <QMap>
#include <QMutex>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "models/LaunchItem.h"
#include "models/Loopback.h"
#include "models/SocketInfo.h"
#include "platform/CodeSignatureReader.h"
#include "platform/HomeFolder.h"
#include "services/Format.h"

namespace TriageRules {

namespace {

constexpr double kNewJobWindowSeconds = 1209600.0;  // 14 days
constexpr double kSecondsPerDay = 86400.0;
constexpr int kListedEndpoints = 6;
constexpr int kListedEvidenceValues = 4;
constexpr int kListedPids = 3;

const QString kSeparator = QStringLiteral(" \u00B7 ");

QMutex prefixMutex;
std::optional<QString> homeOverride;
std::optional<QString> runtimeOverride;
std::optional<QStringList> prefixCache;

// The user's runtime folder is a tmpfs emptied at logout, as temporary as /tmp.
QStringList buildPrefixes(const QString& home, const QString& runtime) {
  QStringList prefixes{home + QStringLiteral("/Downloads/"), QStringLiteral("/tmp/"), QStringLiteral("/var/tmp/"),
                       QStringLiteral("/dev/shm/")};
  if (runtime.startsWith(QLatin1Char('/')) && runtime.size() > 1) {
    QString folder = runtime;
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (!folder.isEmpty()) prefixes << folder + QLatin1Char('/');
  }
  prefixes << QStringLiteral("/run/user/");
  prefixes.removeDuplicates();
  return prefixes;
}

QString endpoint(const PortEntry& row) { return SocketInfo::endpoint(row.localAddress, row.localPort); }

QString orNone(const std::optional<QString>& text) { return text.value_or(QStringLiteral("None")); }

bool isUnsignedOrAdhoc(SigningKind kind) { return kind == SigningKind::adhoc || kind == SigningKind::unsigned_; }

// Not the system's own code: neither from its packages (kind apple) nor a platform binary.
bool isThirdParty(const SignatureInfo& signature) {
  return signature.kind != SigningKind::apple && !signature.isPlatformBinary;
}

// The package row of a finding's evidence: what this system's packages say of the file, or the
// kind of a verdict they do not give.
Evidence signatureRow(const SignatureInfo& signature) {
  return {QStringLiteral("Package"),
          isPackageVerdict(signature) ? packageEvidence(signature) : signingEvidence(signature.kind)};
}

QString lastPathComponent(const QString& path) {
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
  return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// What a new job is called in the finding's title and evidence.
QString newJobNoun(const QString& path) {
  if (path.endsWith(QLatin1String(".desktop"))) return QStringLiteral("Autostart entry");
  return path.contains(QLatin1String("/systemd/system/")) ? QStringLiteral("System service")
                                                           : QStringLiteral("User service");
}

class Builder {
 public:
  Builder(const ProcessEntry& process, QList<Finding>& out) : process_(process), out_(out) {}

  void add(FindingRule rule, const std::optional<QString>& detail, QList<Evidence> evidence,
           std::optional<QDateTime> timestamp = std::nullopt, std::optional<QString> timestampLabel = std::nullopt,
           std::optional<QString> titleOverride = std::nullopt, std::optional<QString> key = std::nullopt) {
    Finding f;
    f.rule = rule;
    const bool listed = process_.pid > 0;
    // A listener no listed process holds is its owner's word and its user's.
    f.key = key       ? *key
            : process_.path ? QStringLiteral("path:") + *process_.path
            : listed      ? QStringLiteral("name:") + process_.name
                          : QStringLiteral("name:") + process_.name + QStringLiteral(" (") + process_.user +
                           QLatin1Char(')');
    f.processName = process_.name;
    f.path = process_.path;
    if (listed) f.pids = {process_.pid};
    f.subtitle = subtitle(process_, detail);
    f.titleOverride = std::move(titleOverride);
    f.evidence = std::move(evidence);
    if (timestamp) {
      f.timestamp = std::move(timestamp);
      f.timestampLabel = std::move(timestampLabel);
    } else if (process_.startTime.isValid()) {
      f.timestamp = process_.startTime;
      f.timestampLabel = QStringLiteral("Process started");
    }
    out_ << f;
  }

 private:
  const ProcessEntry& process_;
  QList<Finding>& out_;
};

void evaluateProcess(const ProcessEntry& p, const QList<PortEntry>& listening, const QHash<qint32, LaunchJobInfo>& jobs,
                     const QDateTime& now, const QStringList& prefixes,
                     const QHash<QString, std::optional<QDateTime>>& executableDates, QList<Finding>& out) {
  QList<PortEntry> offHost;
  QList<PortEntry> exposed;
  for (const auto& row : listening) {
    if (isLoopback(row.localAddress)) continue;
    offHost << row;
    if (row.proto == QLatin1String("UDP") && discoveryPorts().contains(row.localPort)) continue;
    exposed << row;
  }

  Builder make(p, out);
  const std::optional<SignatureInfo>& sig = p.signature;
  const QString user = p.user;
  bool raisedUnsignedExposed = false;
  bool raisedDebugPort = false;

  // 1. Unsigned or ad-hoc code reachable from the network.
  if (sig && isUnsignedOrAdhoc(sig->kind) && !exposed.isEmpty()) {
    raisedUnsignedExposed = true;
    QList<Evidence> evidence{signatureRow(*sig)};
    evidence << Evidence{QStringLiteral("Listening on"), list(exposed)} << Evidence{QStringLiteral("User"), user};
    make.add(FindingRule::unsignedExposed, endpoint(exposed.first()), evidence);
  }

  // 2. A signature that could not be read; a file written after the start means it was replaced. A
  // container whose packages cannot be read is no sign of tampering: its code stays third-party.
  if (sig && sig->error && *sig->error != *CodeSignatureReader::unreadableRoot().error) {
    std::optional<QDateTime> replaced;
    const std::optional<QDateTime> modified = p.path ? executableDates.value(*p.path) : std::nullopt;
    if (modified && *modified > p.startTime) replaced = modified;
    QList<Evidence> evidence{{QStringLiteral("Reported"), *sig->error}};
    if (replaced) evidence << Evidence{QStringLiteral("Executable Written"), Format::dateTime(*replaced)};
    evidence << signatureRow(*sig) << Evidence{QStringLiteral("User"), user};
    if (replaced)
      make.add(FindingRule::binaryReplacedWhileRunning, std::nullopt, evidence, replaced,
               QStringLiteral("Executable written"));
    else if (*sig->error == *CodeSignatureReader::memoryImage().error)
      make.add(FindingRule::signatureUnverified, std::nullopt, evidence, std::nullopt, std::nullopt,
               memoryOnlyTitle());
    else
      make.add(FindingRule::signatureUnverified, std::nullopt, evidence);
  }

  // 3. A debugger port off the loopback interface.
  for (const auto& row : exposed) {
    if (!debugPorts().contains(row.localPort)) continue;
    raisedDebugPort = true;
    make.add(FindingRule::debugPortExposed, endpoint(row),
             {{QStringLiteral("Debug port"), QString::number(row.localPort)},
              {QStringLiteral("Bound to"), endpoint(row)},
              {QStringLiteral("Protocol"), row.proto},
              {QStringLiteral("User"), user}});
    break;
  }

  // 4. Third-party code running as root with off-host listeners (discovery ports included).
  if (p.uid == 0 && sig && isThirdParty(*sig) && !offHost.isEmpty()) {
    make.add(FindingRule::rootInbound, endpoint(offHost.first()),
             {{QStringLiteral("User"), user + QStringLiteral(" (0)")},
              {QStringLiteral("Listening on"), list(offHost)},
              signatureRow(*sig)});
  }

  // 5. A unit or autostart entry of this process written (or given a drop-in or a trigger) within the last 14
  // days; the distribution's own folders are left out. Its own programs count as the unit's code: what its
  // ExecStart= names, and the script its interpreter runs.
  const auto job = jobs.constFind(p.pid);
  const bool scriptOfItsOwn = job != jobs.constEnd() && job->script && !job->scriptPackaged;
  const bool programOfItsOwn = job != jobs.constEnd() && !job->ownPrograms.isEmpty();
  if (job != jobs.constEnd() && job->modified && sig && (isThirdParty(*sig) || scriptOfItsOwn || programOfItsOwn) &&
      !job->plistPath.isEmpty() && !job->plistPath.startsWith(QLatin1String("/usr/lib/systemd/")) &&
      !job->plistPath.startsWith(QLatin1String("/lib/systemd/"))) {
    if (const std::optional<qint64> age = jobAgeDays(*job, now)) {
      const qint64 days = *age;
      const QString noun = newJobNoun(job->plistPath);
      const QString when = days < 1 ? QStringLiteral("today")
                                    : QString::number(days) + QStringLiteral(" day") +
                                          (days == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" ago");
      QList<Evidence> evidence{{job->plistPath.endsWith(QLatin1String(".desktop")) ? QStringLiteral("Entry")
                                                                                    : QStringLiteral("Unit"),
                                job->label},
                               {QStringLiteral("Kind"), noun},
                               {definitionFileTitle(job->plistPath), job->plistPath}};
      if (scriptOfItsOwn) evidence << Evidence{QStringLiteral("Script"), *job->script};
      for (const QString& program : job->ownPrograms)
        if (!(scriptOfItsOwn && program == *job->script) && program != p.path)
          evidence << Evidence{QStringLiteral("Program"), program};
      evidence << signatureRow(*sig);
      make.add(FindingRule::newLaunchJob, job->label, evidence, job->modified,
               job->plistPath.endsWith(QLatin1String(".desktop")) ? QStringLiteral("Desktop entry written")
                                                                   : QStringLiteral("Unit file written"),
               noun + QStringLiteral(" added ") + when);
    }
  }

  // 6. Running from Downloads or a temporary folder, or a unit whose own program or script lies there.
  const auto prefixOf = [&prefixes](const QString& path) -> std::optional<QString> {
    for (const auto& prefix : prefixes)
      if (path.startsWith(prefix)) return prefix;
    return std::nullopt;
  };
  bool raisedVolatile = false;
  if (p.path) {
    if (const auto prefix = prefixOf(*p.path)) {
      raisedVolatile = true;
      make.add(FindingRule::volatileLocation, lastPathComponent(*p.path),
               {{QStringLiteral("Location"), prefix->chopped(1)},
                sig ? signatureRow(*sig) : Evidence{QStringLiteral("Package"), QStringLiteral("Unknown")},
                {QStringLiteral("User"), user}});
    }
  }
  if (!raisedVolatile && job != jobs.constEnd()) {
    // The script the process runs first, then what the unit's definition names.
    QStringList candidates;
    if (job->script) candidates << *job->script;
    candidates << job->programs;
    for (const QString& file : std::as_const(candidates)) {
      const auto prefix = prefixOf(file);
      if (!prefix) continue;
      const bool script = job->script && file == *job->script;
      make.add(FindingRule::volatileLocation, lastPathComponent(file),
               {{QStringLiteral("Location"), prefix->chopped(1)},
                {script ? QStringLiteral("Script") : QStringLiteral("Program"), file},
                {script ? QStringLiteral("Interpreter") : QStringLiteral("Process"), p.path.value_or(p.name)},
                {QStringLiteral("Unit"), job->label},
                {QStringLiteral("User"), user}},
               std::nullopt, std::nullopt, std::nullopt, QStringLiteral("path:") + file);
      break;
    }
  }

  // 7. Unsigned or ad-hoc code that is not a developer's own toolchain.
  if (sig && isUnsignedOrAdhoc(sig->kind) && exposed.isEmpty() && !isToolchain(p.path)) {
    if (isPackageVerdict(*sig))
      make.add(FindingRule::adhocSigned, std::nullopt, {signatureRow(*sig), {QStringLiteral("User"), user}});
    else
      make.add(FindingRule::adhocSigned, std::nullopt,
               {signatureRow(*sig), {QStringLiteral("Identifier"), orNone(sig->identifier)}});
  }

  // 8. A third party's package (Developer ID's counterpart) built without full hardening.
  // A package's file is judged by its ELF headers: one without them (a script) lacks nothing.
  if (sig && sig->kind == SigningKind::developerID && !sig->hardenedRuntime &&
      (!isPackageVerdict(*sig) || !sig->missingProtections.isEmpty())) {
    make.add(FindingRule::noHardenedRuntime, std::nullopt,
             {signatureRow(*sig), sig->missingProtections.isEmpty()
                                      ? Evidence{QStringLiteral("Hardening"), QStringLiteral("No")}
                                      : Evidence{QStringLiteral("Missing"), sig->missingProtections.join(QStringLiteral(", "))}});
  }

  // 9. Any other third-party listener on every interface.
  if (!raisedUnsignedExposed && !raisedDebugPort && sig && isThirdParty(*sig) && !exposed.isEmpty()) {
    make.add(FindingRule::exposedListener, endpoint(exposed.first()),
             {{QStringLiteral("Listening on"), list(exposed)}, signatureRow(*sig), {QStringLiteral("User"), user}});
  }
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
  return parts.join(kSeparator);
}

QString list(const QList<PortEntry>& rows) {
  QStringList endpoints;
  endpoints.reserve(rows.size());
  for (const auto& row : rows) endpoints << endpoint(row);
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
  if (::lstat(QFile::encodeName(file).constData(), &info) != 0) return std::nullopt;
  const qint64 ms = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QHash<QString, std::optional<QDateTime>> executableDates(const QList<ProcessEntry>& processes) {
  QHash<QString, std::optional<QDateTime>> dates;
  for (const auto& process : processes)
    if (process.path && process.signature && process.signature->error && !dates.contains(*process.path))
      dates.insert(*process.path, executableModified(process.path));
  return dates;
}

std::optional<qint64> jobAgeDays(const LaunchJobInfo& job, const QDateTime& now) {
  if (!job.modified) return std::nullopt;
  const double age = job.modified->msecsTo(now) / 1000.0;
  if (!(age < kNewJobWindowSeconds)) return std::nullopt;
  return static_cast<qint64>(std::trunc(age / kSecondsPerDay));
}

bool readSame(const QList<ProcessEntry>& a, const QList<ProcessEntry>& b) {
  if (a.size() != b.size()) return false;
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
    return p.path ? dates.value(*p.path) : std::nullopt;
  };
  // What the rules read of a process, against what they read of the one on its pid last time.
  const auto readsSame = [&](const ProcessEntry& process, std::optional<qint64> jobAge) {
    const auto index = memo.m_indexOf.constFind(process.pid);
    if (!samePrefixes || index == memo.m_indexOf.cend()) return false;
    if (!memo.m_processes.at(*index).sameButLoad(process)) return false;
    if (listening(memo.m_listening, process.pid) != listening(listeningByPid, process.pid)) return false;
    const LaunchJobInfo* job = jobAt(jobs, process.pid);
    const LaunchJobInfo* before = jobAt(memo.m_jobs, process.pid);
    if (job && before ? !(*job == *before) : job != before) return false;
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
      own = memo.m_raised.value(process.pid);
    } else {
      ++memo.m_evaluated;
      evaluateProcess(process, rows, jobs, now, prefixes, executableDates, own);
    }
    if (own.isEmpty()) continue;
    raised << own;
    raisedBy.insert(process.pid, std::move(own));
  }
  for (auto it = hiddenByOwner.cbegin(); it != hiddenByOwner.cend(); ++it) {
    ProcessEntry owner;
    owner.uid = it.key().second;
    owner.user = it->first().user;
    owner.name = it->first().processName;
    owner.signature = SignatureInfo::unknown();
    evaluateProcess(owner, *it, jobs, now, prefixes, executableDates, raised);
  }
  memo.m_processes = processes;
  memo.m_indexOf = std::move(indexOf);
  memo.m_listening = std::move(listeningByPid);
  memo.m_jobs = jobs;
  memo.m_jobAges = std::move(jobAges);
  memo.m_dates = executableDates;
  memo.m_raised = std::move(raisedBy);
  memo.m_prefixes = prefixes;
  return sorted(collapse(raised));
}

QList<Finding> collapse(const QList<Finding>& findings) {
  QHash<QString, qsizetype> groupOf;
  QList<QList<Finding>> groups;
  for (const auto& finding : findings) {
    const QString id = finding.id();
    const auto found = groupOf.constFind(id);
    if (found == groupOf.constEnd()) {
      groupOf.insert(id, groups.size());
      groups.append({finding});
    } else {
      groups[*found] << finding;
    }
  }

  QList<Finding> result;
  result.reserve(groups.size());
  for (const auto& members : groups) {
    if (members.size() == 1) {
      result << members.first();
      continue;
    }
    Finding merged = members.first();
    merged.pids.clear();
    std::optional<QDateTime> earliest;
    for (const auto& member : members) {
      merged.pids << member.pids;
      if (member.timestamp && (!earliest || *member.timestamp < *earliest)) earliest = member.timestamp;
    }
    std::sort(merged.pids.begin(), merged.pids.end());
    merged.timestamp = earliest;
    merged.evidence = mergeEvidence(members);
    merged.subtitle = summary(merged.processName, merged.pids);
    result << merged;
  }
  return result;
}

QList<Evidence> mergeEvidence(const QList<Finding>& members) {
  QStringList labels;
  QHash<QString, QStringList> values;
  QSet<Evidence> seen;  // a program with many processes repeats most values
  for (const auto& member : members) {
    for (const auto& evidence : member.evidence) {
      auto found = values.find(evidence.label);
      if (found == values.end()) {
        labels << evidence.label;
        found = values.insert(evidence.label, {});
      }
      if (!seen.contains(evidence)) {
        seen.insert(evidence);
        *found << evidence.value;
      }
    }
  }

  QList<Evidence> result;
  result.reserve(labels.size());
  for (const auto& label : labels) {
    const QStringList& all = values[label];
    QString value;
    if (all.size() <= kListedEvidenceValues)
      value = all.join(QStringLiteral(", "));
    else
      value = all.first(kListedEvidenceValues).join(QStringLiteral(", ")) + QStringLiteral(" +") +
              QString::number(all.size() - kListedEvidenceValues) + QStringLiteral(" more");
    result << Evidence{label, value};
  }
  return result;
}

QString summary(const QString& name, const QList<qint32>& pids) {
  QStringList shown;
  for (qsizetype i = 0; i < pids.size() && i < kListedPids; ++i) shown << QString::number(pids[i]);
  QString listed = shown.join(QStringLiteral(", "));
  if (pids.size() > kListedPids) listed += QStringLiteral(", \u2026");
  return name + kSeparator + QString::number(pids.size()) + QStringLiteral(" processes \u00B7 PIDs ") + listed;
}

QList<Finding> sorted(QList<Finding> findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    const Severity sa = severity(a.rule);
    const Severity sb = severity(b.rule);
    if (sa != sb) return sa < sb;
    // Later first; no timestamp counts as the most distant past.
    if (a.timestamp != b.timestamp) {
      if (!a.timestamp) return false;
      if (!b.timestamp) return true;
      if (*a.timestamp != *b.timestamp) return *a.timestamp > *b.timestamp;
    }
    const QString na = a.processName.toLower();
    const QString nb = b.processName.toLower();
    if (na != nb) return na < nb;
    return a.pids.value(0, 0) < b.pids.value(0, 0);
  });
  return findings;
}

}  // namespace TriageRules
