/*
 * Runs shell lines as root through pkexec and starts a root copy of the application.
 * relaunchAsRoot takes the path from executablePath, lets elevationRefusal compare that file with
 * the running image and check who may change it, has elevationScript build a quoted line, and
 * blocks in runAsAdministrator until pkexec ends. The settable state they share is one Environment
 * behind a mutex; readers take a copy, so a change reaches only later calls of environment().
 */
#include "services/SystemActions.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/DescriptorLimit.h"

namespace SystemActions {

namespace {

// Guards current. It is held just for the copy in or out, so a request that blocks on the password
// dialog never keeps another thread from reading the settings.
QMutex environmentMutex;
Environment current;

const QString kBareMarks = QStringLiteral("-_./=:@%+,");
const QString kAuthorizationFailed = QStringLiteral("Authorization failed.");

// pkexec answers 126 (dialog dismissed) and 127 (not authorized, no agent) itself, so the line
// runs in an inner shell whose own statuses of 126 and above are folded to 125.
const QString kWrapper = QStringLiteral("/bin/sh -c \"$1\"; s=$?; [ \"$s\" -lt 126 ] || s=125; exit \"$s\"");

bool isBare(char32_t c) {
  if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) return true;
  // The range test must come before the cast: U+E002D narrowed to 16 bits would become U+002D and
  // pass as "-".
  return c < 0x80 && kBareMarks.contains(QChar(static_cast<char16_t>(c)));
}

bool statOf(const QString& path, struct stat* st, bool followLinks) {
  const QByteArray native = QFile::encodeName(path);
  return (followLinks ? ::stat(native.constData(), st) : ::lstat(native.constData(), st)) == 0;
}

// Owned by root and writable by no one else (group root may write); not a link.
bool onlyRootCanChange(const struct stat& st) {
  // A root-owned file of mode 0775 passes with group 0 and fails with any other group. The link
  // test works only on a stat taken without following links.
  if (S_ISLNK(st.st_mode) || st.st_uid != 0) return false;
  if ((st.st_mode & S_IWGRP) && st.st_gid != 0) return false;
  return (st.st_mode & S_IWOTH) == 0;
}

}  // namespace

Environment environment() {
  QMutexLocker lock(&environmentMutex);
  return current;
}

void setEnvironment(const Environment& environment) {
  QMutexLocker lock(&environmentMutex);
  current = environment;
}

QString shellQuoted(const QStringList& arguments) {
  QStringList words;
  words.reserve(arguments.size());
  for (const QString& argument : arguments) {
    // Judged by whole code points, so a letter beyond U+FFFF counts as one letter and not as two
    // surrogates.
    const QList<uint> scalars = argument.toUcs4();
    const bool bare = !argument.isEmpty() &&
                      std::all_of(scalars.cbegin(), scalars.cend(), [](uint c) { return isBare(char32_t(c)); });
    if (bare) {
      words << argument;
    } else {
      QString quoted = argument;
      // Single quotes have no escape inside them, so each inner quote closes the string, adds an
      // escaped quote and opens it again: it's becomes 'it'\''s'.
      quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
      words << QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
  }
  return words.join(QLatin1Char(' '));
}

QString shellQuoted(const QList<QByteArray>& arguments) {
  QStringList words;
  words.reserve(arguments.size());
  for (const QByteArray& argument : arguments) {
    const QString text = QFile::decodeName(argument);
    // Decoding replaces bytes that are not valid text, so only an argument that encodes back to
    // the same bytes can be written as text.
    if (QFile::encodeName(text) == argument) {
      words << shellQuoted(QStringList{text});
      continue;
    }
    // The line itself is text: bytes outside printable ASCII travel as escapes.
    QString escaped;
    // Backslash and single quote are escaped too, as \0134 and \0047, since they would start an
    // escape or end the quoted string. The octal number is padded to three digits so that a digit
    // following it is not read as part of it.
    for (const char byte : argument) {
      const auto c = static_cast<unsigned char>(byte);
      if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'')
        escaped += QLatin1Char(char(c));
      else
        escaped += QStringLiteral("\\0%1").arg(uint(c), 3, 8, QLatin1Char('0'));
    }
    // The outer double quotes keep the printf result one word even when it holds blanks.
    words << QStringLiteral("\"$(printf '%b' '") + escaped + QStringLiteral("')\"");
  }
  return words.join(QLatin1Char(' '));
}

// Answers in one value what became of the request, the line's status and its output. The status
// stays empty on each path where the line did not run to its end under pkexec, so a caller can
// tell a refused request from a line that failed.
AdministratorRun runLineAsAdministrator(const QString& line) {
  const Environment env = environment();
  // An argument cannot carry a NUL; it would cut the line short.
  if (line.contains(QChar(u'\0')))
    return {PrivilegedResult::failed(QStringLiteral("Quorvane could not build the authorization request.")), {}, {}};
  if (!QFileInfo(env.pkexec).isExecutable())
    return {
        PrivilegedResult::failed(
            QStringLiteral("Administrator access needs pkexec (polkit), which was not found at %1.").arg(env.pkexec)),
        {},
        {}};

  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  // The modifier runs in the child between fork and exec, so its changes do not touch this
  // process.
  process.setChildProcessModifier(DescriptorLimit::restoreInChild);
  // A line that reads standard input gets end of file at once and does not hang until the timeout.
  process.setStandardInputFile(QProcess::nullDevice());
  // The argument "sh" becomes $0 of the wrapper and the line becomes $1. The line is thus passed
  // whole and needs no further quoting for the wrapper.
  process.start(env.pkexec, {QStringLiteral("/bin/sh"), QStringLiteral("-c"), kWrapper, QStringLiteral("sh"), line},
                QIODevice::ReadOnly);
  if (!process.waitForStarted(30000))
    return {
        PrivilegedResult::failed(QStringLiteral("pkexec could not be started: %1").arg(process.errorString())), {}, {}};
  if (!process.waitForFinished(env.timeoutMs)) {
    // What was printed before the timeout is still returned as output; the second wait gives the
    // killed process up to a second to end.
    process.kill();
    process.waitForFinished(1000);
    return {
        PrivilegedResult::failed(
            QStringLiteral("The administrator request did not finish within %1 seconds.").arg(env.timeoutMs / 1000.0)),
        {},
        QString::fromUtf8(process.readAll())};
  }
  const QString output = QString::fromUtf8(process.readAll());
  const QString message = output.trimmed();
  if (process.exitStatus() != QProcess::NormalExit)
    return {PrivilegedResult::failed(message.isEmpty() ? kAuthorizationFailed : message), {}, output};
  // Because of the wrapper, 126 and 127 here come from pkexec. A line that ends with 127 for an
  // unknown command, or 137 after signal 9, arrives as 125 and is reported as a failed line with
  // that status.
  const int status = process.exitCode();
  if (status == 0) return {PrivilegedResult::succeeded(), 0, output};
  if (status == 126) return {PrivilegedResult::cancelled(), {}, output};
  if (status == 127) return {PrivilegedResult::failed(message.isEmpty() ? kAuthorizationFailed : message), {}, output};
  return {PrivilegedResult::failed(
              message.isEmpty() ? QStringLiteral("The command run as administrator exited with status %1.").arg(status)
                                : message),
          status, output};
}

PrivilegedResult runAsAdministrator(const QString& line) { return runLineAsAdministrator(line).result; }

QString elevationScript(const QString& executable, const QProcessEnvironment& env) {
  QStringList command{QStringLiteral("/usr/bin/env")};
  // pkexec starts its program with a reduced environment, so the display variables are handed over
  // as NAME=value words of env.
  for (const QString& name : {QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY")}) {
    const QString value = env.value(name);
    if (!value.isEmpty()) command << name + QLatin1Char('=') + value;
  }
  // Root has no runtime folder of the user's, so the Wayland socket is named by its full path.
  QString wayland = env.value(QStringLiteral("WAYLAND_DISPLAY"));
  const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
  // With wayland-0 and /run/user/1000 the result is /run/user/1000/wayland-0. A relative name
  // without a runtime folder stays relative and is left out below.
  if (!wayland.isEmpty() && !wayland.startsWith(QLatin1Char('/')) && !runtime.isEmpty())
    wayland = runtime + QLatin1Char('/') + wayland;
  if (wayland.startsWith(QLatin1Char('/'))) command << QStringLiteral("WAYLAND_DISPLAY=") + wayland;
  command << executable;
  // The redirection and "&" are added after quoting so that the shell still acts on them. The
  // shell returns at once, so status 0 means the program was put in the background, not that it
  // came up.
  return shellQuoted(command) + QStringLiteral(" > /dev/null 2>&1 &");
}

QString executablePath() {
  const Environment env = environment();
  if (!env.executable.isEmpty()) return env.executable;
  // The result is empty when the image is not a link; both callers turn that into a refusal.
  QString target = QFile::symLinkTarget(env.runningImage);
  // Linux adds this ten-character suffix once the started file is unlinked. The bare path may then
  // name a newer file, which the inode comparison in elevationRefusal detects.
  if (target.endsWith(QLatin1String(" (deleted)"))) target.chop(10);
  return target;
}

std::optional<QString> elevationRefusal() {
  const QString executable = executablePath();
  const QString notRunning = QStringLiteral(
      "The file Quorvane was started from is not the program that is running, so administrator mode is refused: "
      "start Quorvane again from where it is installed.");
  if (executable.isEmpty() || !executable.startsWith(QLatin1Char('/'))) return notRunning;

  struct stat file {
  }, image{};
  // Links are followed here because the running image is itself a link; the walk below then looks
  // at each path without following.
  if (!statOf(executable, &file, true) || !statOf(environment().runningImage, &image, true)) return notRunning;
  // An inode number is unique only within its device, so both must match.
  if (!S_ISREG(file.st_mode) || file.st_dev != image.st_dev || file.st_ino != image.st_ino) return notRunning;

  // The file and every folder up to "/", each as it is (a link anywhere is refused).
  QString path = executable;
  // The walk for /opt/q/app checks that file, then /opt/q, /opt and "/". It ends because the path
  // was found to be absolute above. Folders count because whoever can write to one can swap what
  // lies in it.
  for (;;) {
    struct stat st {};
    if (!statOf(path, &st, false)) return notRunning;
    if (!onlyRootCanChange(st))
      return QStringLiteral("Quorvane (%1) can be changed by an account other than root, so administrator mode is "
                            "refused: install it where only root can write.")
          .arg(executable);
    if (path == QLatin1String("/")) return std::nullopt;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
  }
}

bool bundleMatchesRunningCode() { return !elevationRefusal(); }

ElevationResult relaunchAsRoot() {
  const QString executable = executablePath();
  if (executable.isEmpty())
    return ElevationResult::failed(QStringLiteral("Quorvane could not locate its own executable."));
  // Checked before the password dialog, so a refused executable never leads to a prompt.
  if (const std::optional<QString> refusal = elevationRefusal()) return ElevationResult::failed(*refusal);
  if (executable.contains(QChar(u'\0')))
    return ElevationResult::failed(QStringLiteral("Quorvane could not build the elevation request."));
  const PrivilegedResult result = runAsAdministrator(elevationScript(executable));
  switch (result.kind) {
    case PrivilegedResult::Kind::succeeded: return ElevationResult::launched();
    case PrivilegedResult::Kind::cancelled: return ElevationResult::cancelled();
    case PrivilegedResult::Kind::failed: return ElevationResult::failed(result.message);
  }
  // The switch has no default, so a kind it does not name ends here as a failure.
  return ElevationResult::failed(kAuthorizationFailed);
}

}  // namespace SystemActions
