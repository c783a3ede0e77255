#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "platform/KernelRoot.h"

// What a unit or an autostart entry really executes, rather than the name it gives its program.
namespace LaunchUnitCode {

// The file the manager executes for a command's path: a path with a slash as it is, else the first executable
// regular file of that name in the search path (ExecSearchPath=, or the manager's default path when it is empty).
// The name itself when none is found.
QString executable(const QString& path, const QStringList& searchPath);

// The folder of a control group (a ControlGroup value) in the first hierarchy that holds it: the unified one, or
// systemd's own of a hybrid or legacy layout; empty when none does.
QString controlGroupFolder(const QString& controlGroup, const KernelRoot& root = {});

// The processes of a control group and of the groups below it with their running images, at most `limit`; the
// group is the manager's ControlGroup value, read in the unified hierarchy or systemd's own.
QList<std::pair<qint32, QString>> processes(const QString& controlGroup, qsizetype limit = 64,
                                            const KernelRoot& root = {});

// The program a desktop entry's command ends up running: through `env [options] [NAME=VALUE…] program`,
// `sh -c "[exec] program …"` (and bash, dash, zsh) and `flatpak run [options] app-id` (the application's own
// command in its installation), looked up in `path` when it has no slash. `flatpakRoots`: the installations to look in.
QString startedProgram(const QStringList& words, const QStringList& path, const QStringList& flatpakRoots);

// The default installations: the user's, then the machine's.
QStringList flatpakInstallations(const QString& home);

}  // namespace LaunchUnitCode
