#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/LaunchJobInfo.h"
#include "services/LaunchOriginResolver.h"

// What the triage rules need of the unit that runs a process: its definition file wherever the
// manager loaded it from, the newest date of that file and every drop-in, and the script when the
// process is an interpreter. The manager is asked first (FragmentPath, DropInPaths; as root also
// another user's manager); the listed folders are the fallback. Safe from any thread.
namespace LaunchJobLookup {

// The job of the process with the pid, owned by uid, in the control group; nothing for a
// process that no unit or autostart entry starts.
std::optional<LaunchJobInfo> job(LaunchOriginResolver& resolver, qint32 pid, quint32 uid);

// The newest modification time of the files (a link counts with its own date and its target's).
std::optional<QDateTime> newestDate(const QStringList& paths);

// The script an interpreter's command line runs ("python3 -u /tmp/x.py" gives /tmp/x.py; a
// relative one is taken from cwd); nothing for a program that is no interpreter, or an
// interpreter given code inline (-c, -e, -m).
std::optional<QString> scriptOf(const QStringList& argv, const QString& cwd = QString());

// The unit's definition and drop-ins as `systemctl show` printed them; nothing when no
// FragmentPath was given.
struct Definition {
  QString fragmentPath;
  QStringList dropInPaths;
};
std::optional<Definition> parseDefinition(const QString& showOutput);

}  // namespace LaunchJobLookup
