// quorvane-probe scan: one process scan, as JSON or as a table.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ProbeCommand.h"
#include "services/Format.h"
#include "services/ProcessScanner.h"

namespace {

// An absent value becomes null and keeps its key, so a reader can tell it from an empty string.
QJsonValue optional(const std::optional<QString>& value) {
  return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// A cpu or rss that was not read is null, so that it is not mistaken for a measured 0. The uid and
// rss are cast to types that QJsonValue takes.
QJsonObject toJson(const ProcessEntry& p) {
  QJsonArray ports;
  for (const ListeningPort& port : p.listeningPorts)
    ports.append(QJsonObject{{QStringLiteral("proto"), port.proto}, {QStringLiteral("port"), port.port}});
  return QJsonObject{
      {QStringLiteral("pid"), p.pid},
      {QStringLiteral("ppid"), p.ppid},
      {QStringLiteral("uid"), qint64(p.uid)},
      {QStringLiteral("user"), p.user},
      {QStringLiteral("name"), p.name},
      {QStringLiteral("path"), optional(p.path)},
      {QStringLiteral("startTime"), p.startTime.toString(Qt::ISODateWithMs)},
      {QStringLiteral("cpu"), p.cpu ? QJsonValue(*p.cpu) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("rss"), p.rss ? QJsonValue(double(*p.rss)) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("listeningPorts"), ports},
      {QStringLiteral("isAccessible"), p.isAccessible},
  };
}

QByteArray json(const ProcessScanner::Result& result) {
  QJsonArray processes;
  for (const ProcessEntry& p : result.processes) processes.append(toJson(p));
  QJsonObject sockets;
  // JSON keys are strings, so the pid is written in decimal. QJsonObject keeps its keys sorted as
  // text: pid 10 comes before pid 9, unlike the processes array, which keeps the scan's order.
  for (auto it = result.sockets.constBegin(); it != result.sockets.constEnd(); ++it) {
    QJsonArray list;
    for (const SocketInfo& s : it.value()) list.append(socketJson(s));
    sockets.insert(QString::number(it.key()), list);
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("processes"), processes}, {QStringLiteral("sockets"), sockets}})
      .toJson(QJsonDocument::Indented);
}

// A positive width pads on the left and a negative one on the right: pid 1234 becomes three spaces
// and "1234", while the user name starts its column. A longer value is not cut and pushes the rest
// of its line along. A missing cpu or rss shows as "-".
QByteArray table(const ProcessScanner::Result& result) {
  QString text;
  for (const ProcessEntry& p : result.processes)
    // Each field padded alone: a "%1" in a name is never substituted again.
    text += QStringLiteral("%1").arg(p.pid, 7) + QLatin1Char(' ') + QStringLiteral("%1").arg(terminalSafe(p.user), -10) +
            QLatin1Char(' ') + QStringLiteral("%1").arg(p.cpu ? QString::number(*p.cpu, 'f', 1) : QStringLiteral("-"), 6) +
            QLatin1Char(' ') + QStringLiteral("%1").arg(p.rss ? Format::bytes(*p.rss) : QStringLiteral("-"), 10) +
            QLatin1Char(' ') + terminalSafe(p.name) + QLatin1Char(' ') + p.portsText() + QLatin1Char('\n');
  return text.toUtf8();
}

// --repeat is allowed here, unlike in the commands that refuse a count other than 1. The parser
// has made sure that it is at least 1, so the loop runs and fills the result before it is printed.
int run(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  if (!options.error.isEmpty() || !options.positional.isEmpty()) {
    probeErr(QStringLiteral("scan: %1\n").arg(options.error.isEmpty() ? QStringLiteral("no arguments expected")
                                                                      : options.error));
    return 2;
  }
  ProcessScanner::Result result;
  QElapsedTimer timer;
  for (int i = 0; i < options.repeat; ++i) {
    // Restarted on each pass, so every time given is that of one scan and not a running total.
    timer.start();
    result = ProcessScanner::scan();
    // The times go to standard error, which keeps standard output valid JSON. Nanoseconds are
    // divided by a million: 12345678 prints as 12.346 ms.
    if (options.repeat > 1)
      probeErr(QStringLiteral("scan %1: %2 ms\n").arg(i + 1).arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 3));
  }
  // Each pass replaced the result, so the last scan is the one printed.
  probeOut(options.json ? json(result) : table(result));
  return 0;
}

const ProbeRegistration registration({QStringLiteral("scan"), QStringLiteral("[--json] [--repeat N]"), run});

}  // namespace
