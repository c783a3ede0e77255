#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/LaunchJobInfo.h"
#include "services/LaunchOriginResolver.h"

// What the triage rules need of the unit that runs a process: its definition file wherever the
// manager loaded it from, the newest change of that file, its drop-ins and its triggers, the
// programs it runs, and the script when the process is an interpreter. Each manager is asked once
// for all the processes looked up together (FragmentPath, DropInPaths, TriggeredBy, ExecStart=),
// within one short timeout; the listed folders are the fallback, and a manager that stalls is left
// alone for a while. Safe from any thread.
namespace LaunchJobLookup {

struct Process {
  qint32 pid = 0;
  quint32 uid = 0;
  // Its control group file as already read; read from its folder when none.
  std::optional<QString> controlGroup;
};

// The jobs of the processes, by pid; a process that no unit or autostart entry starts has none.
QHash<qint32, LaunchJobInfo> jobs(LaunchOriginResolver& resolver, const QList<Process>& processes);
// The same for one process.
std::optional<LaunchJobInfo> job(LaunchOriginResolver& resolver, qint32 pid, quint32 uid);

// Whether a manager the last lookup meant to ask stalled (and its jobs come from the folders alone).
bool managerStalled();

// The newest change of the files: the later of the modification and the status change time, of a
// link and of its target.
std::optional<QDateTime> newestDate(const QStringList& paths);

// The script an interpreter's command line runs ("python3 -W ignore /tmp/x.py" gives /tmp/x.py; a
// relative one is taken from cwd), its options read as that interpreter reads them; nothing for a
// program that is no interpreter, or an interpreter given code inline (-c, -e, -m) or on its input.
// The interpreter is `program` (what runs: /proc/<pid>/exe, ExecStart='s path) when given, else
// argv[0], which the caller may have set to anything.
std::optional<QString> scriptOf(const QStringList& argv, const QString& cwd = QString(),
                                const QString& program = QString());

// The unit's definition and drop-ins as `systemctl show` printed them; nothing when no
// FragmentPath was given.
struct Definition {
  QString fragmentPath;
  QStringList dropInPaths;
};
std::optional<Definition> parseDefinition(const QString& showOutput);

}  // namespace LaunchJobLookup
