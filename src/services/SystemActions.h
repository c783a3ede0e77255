#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/ElevationResult.h"
#include "models/PrivilegedResult.h"

// Shell lines run as root through pkexec, and the relaunch of the application as root.
namespace SystemActions {

struct Environment {
  QString pkexec = QStringLiteral("/usr/bin/pkexec");
  QString runningImage = QStringLiteral("/proc/self/exe");
  QString executable;             // empty: the file the running image was started from
  int timeoutMs = 5 * 60 * 1000;  // the prompt plus the line; then pkexec is killed
};
Environment environment();
void setEnvironment(const Environment& environment);

// One shell command from arguments: each bare when made only of letters, marks, digits and
// "-_./=:@%+,", else single-quoted with an inner quote written '\''; an empty one is ''.
QString shellQuoted(const QStringList& arguments);
// The same for arguments given as bytes: one that is not UTF-8 becomes a printf of octal escapes.
QString shellQuoted(const QList<QByteArray>& arguments);

struct AdministratorRun {
  PrivilegedResult result;
  std::optional<int> lineStatus;  // the line's own exit status, when it ran
  QString output;                 // standard output and error together
};

// Runs the line as root with `pkexec /bin/sh -c`, which shows the desktop's polkit password
// dialog. Blocks until the dialog is answered and the line has run (or the time runs out), so
// the store calls it from a worker thread, never the GUI thread; the dialog belongs to the
// polkit agent's own process and needs no event loop here.
AdministratorRun runLineAsAdministrator(const QString& line);
// The same, answered as succeeded, cancelled (dialog dismissed) or failed with a message.
PrivilegedResult runAsAdministrator(const QString& line);

// The line that starts the executable as root in the background with only the display
// variables of env (DISPLAY, XAUTHORITY, WAYLAND_DISPLAY made absolute).
QString elevationScript(const QString& executable,
                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The file the application was started from (the running image's link, without " (deleted)").
QString executablePath();
// True when the file at the executable path is the running image (same device and inode) and
// neither it nor any folder above it can be changed by anyone but root.
bool bundleMatchesRunningCode();
// Why the check above fails, in the words the refusal shows; none when it passes.
std::optional<QString> elevationRefusal();
// Starts a root copy of the application after the check above. Blocks like runAsAdministrator.
ElevationResult relaunchAsRoot();

}  // namespace SystemActions
