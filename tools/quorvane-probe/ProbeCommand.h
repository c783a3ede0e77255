#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QFuture>
#include <QHash>
#include <functional>

// One subcommand of quorvane-probe. Each lives in its own file and registers itself with a
// file-level `static const ProbeRegistration`, so adding one touches no other file.
struct ProbeCommand {
  QString name;
  QString usage;  // the arguments, for the help text
  std::function<int(const QStringList& args)> run;  // the arguments after the name; gives the exit status
};

struct ProbeRegistration {
  explicit ProbeRegistration(ProbeCommand command);
};

// The registered commands, in name order.
QList<ProbeCommand> probeCommands();

// Options every command reads the same way: --json, --repeat N; the rest in order.
struct ProbeOptions {
  bool json = false;
  int repeat = 1;
  QStringList positional;
  QString error;  // set when the arguments do not parse
};

ProbeOptions parseProbeOptions(const QStringList& args);

// Outside text for a table line on a terminal: control characters (escape sequences, line
// breaks, C1 controls) and bidi controls become visible \xHH or \u{HHHH} escapes.
QString terminalSafe(const QString& text);
// Outside text of several lines (titles, answers, errors): line breaks and tabs stay; other
// control, format and separator characters become visible \uHHHH escapes.
QString terminalText(const QString& text);

// Writes text to standard output or standard error.
void probeOut(const QByteArray& text);
void probeErr(const QString& text);

struct SocketInfo;
// The JSON of one socket, shared by the commands that print sockets.
QJsonObject socketJson(const SocketInfo& socket);

#include "models/Finding.h"
#include "models/PortEntry.h"
#include "services/ProcessScanner.h"

// One live scan with its port rows and the findings of the rules over it (signatures as this
// platform's reader gives them, launch jobs as the window's store finds them, the probe itself
// skipped).
struct ProbeMachine {
  ProcessScanner::Result scan;
  QList<PortEntry> ports;
  QList<Finding> findings;
  bool managerStalled = false;  // a service manager did not answer: units were dated from their folders alone
};

// Reads the package databases the signatures are judged by on another thread, so that they are ready when the first
// signature is read.
QFuture<void> readPackagesAhead();
// The signatures of files by their paths, read side by side.
QHash<QString, SignatureInfo> signaturesOf(const QStringList& paths);

// `managerStalled` runs as soon as a service manager is known not to answer, before the rest is read.
ProbeMachine probeMachine(const std::function<void()>& managerStalled = {});
