#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/Evidence.h"
#include "models/Finding.h"
#include "models/LaunchJobInfo.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"

// Turns one refresh's processes, port rows and launch jobs into findings. Pure apart from one
// modification-date read per process with a signature error and the home folder.
namespace TriageRules {

const QSet<quint16>& debugPorts();
// A listener on one of these counts as exposed only when it is not UDP.
const QSet<quint16>& discoveryPorts();
// Tried in order: ~/Downloads/, the temporary folders ($XDG_RUNTIME_DIR and /run/user/ among them). The home
// and runtime folders are read once, on first use.
QStringList volatilePrefixes();
const QStringList& toolchainMarkers();

// Replaces the real user's home folder in volatilePrefixes() (tests); nullopt goes back to it.
void setHomeDirectory(const std::optional<QString>& home);
// Replaces $XDG_RUNTIME_DIR in volatilePrefixes() (tests); nullopt goes back to it.
void setRuntimeDirectory(const std::optional<QString>& runtime);

// The findings of every process but `skipping`, collapsed and in display order.
QList<Finding> evaluate(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports,
                        const QHash<qint32, LaunchJobInfo>& jobs, const QDateTime& now, qint32 skipping);
// The same with the executables' dates read beforehand (executableDates): pure.
QList<Finding> evaluate(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports,
                        const QHash<qint32, LaunchJobInfo>& jobs, const QDateTime& now, qint32 skipping,
                        const QHash<QString, std::optional<QDateTime>>& executableDates);

// What the rules raised for each process, beside what they read of it. evaluate() with a memo
// runs the rules again only for a process of which something they read changed: a refresh
// while processes come and go leaves most of them as they were.
class Memo {
 public:
  qsizetype evaluatedLast() const { return m_evaluated; }  // processes the last call ran the rules for

 private:
  friend QList<Finding> evaluate(const QList<ProcessEntry>&, const QList<PortEntry>&,
                                 const QHash<qint32, LaunchJobInfo>&, const QDateTime&, qint32,
                                 const QHash<QString, std::optional<QDateTime>>&, Memo&);
  // The last call's inputs, shared rather than copied, and what each process raised.
  QList<ProcessEntry> m_processes;
  QHash<qint32, qsizetype> m_indexOf;  // pid to its first entry in m_processes
  QHash<qint32, QList<PortEntry>> m_listening;
  QHash<qint32, LaunchJobInfo> m_jobs;
  QHash<qint32, std::optional<qint64>> m_jobAges;
  QHash<QString, std::optional<QDateTime>> m_dates;
  QHash<qint32, QList<Finding>> m_raised;  // only processes that raised something
  QStringList m_prefixes;
  qsizetype m_evaluated = 0;
};
// The same as evaluate() above, through `memo`.
QList<Finding> evaluate(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports,
                        const QHash<qint32, LaunchJobInfo>& jobs, const QDateTime& now, qint32 skipping,
                        const QHash<QString, std::optional<QDateTime>>& executableDates, Memo& memo);

// What evaluate() reads besides its lists, so a caller can tell that it would find the same:
// the modification dates of the executables whose signature could not be read, by path...
QHash<QString, std::optional<QDateTime>> executableDates(const QList<ProcessEntry>& processes);
// ...and the clock, only through each job's age: whole days since its definition was written,
// absent when that is not within the new-job window (or the job has no date).
std::optional<qint64> jobAgeDays(const LaunchJobInfo& job, const QDateTime& now);
// True when the rules read the same from both lists: they differ at most in CPU and memory
// figures, which no rule reads.
bool readSame(const QList<ProcessEntry>& a, const QList<ProcessEntry>& b);

// True when the path contains one of toolchainMarkers() (case-sensitive); false without a path.
bool isToolchain(const std::optional<QString>& path);

// Display order: severity, later timestamp first, lower-case name, first pid. Stable.
QList<Finding> sorted(QList<Finding> findings);

// Building blocks of evaluate(), visible for tests.
QString signingEvidence(SigningKind kind);
QString subtitle(const ProcessEntry& process, const std::optional<QString>& detail);
QString list(const QList<PortEntry>& rows);
std::optional<QDateTime> executableModified(const std::optional<QString>& path);
QList<Finding> collapse(const QList<Finding>& findings);
QList<Evidence> mergeEvidence(const QList<Finding>& members);
QString summary(const QString& name, const QList<qint32>& pids);

}  // namespace TriageRules
