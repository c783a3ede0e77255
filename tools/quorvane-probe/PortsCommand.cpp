// quorvane-probe ports: the port rows of one live scan as the Ports view lists them, with the
// Triage view's count of exposed ports over the same rows.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ProbeCommand.h"
#include "views/triage/TriageView.h"

namespace {

// Refused arguments give 2 before any scan starts. The parser's own error is not shown: one
// message covers every case.
int run(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  if (!options.error.isEmpty() || !options.positional.isEmpty() || options.repeat != 1) {
    probeErr(QStringLiteral("ports: only --json is accepted\n"));
    return 2;
  }
  // This is the full machine scan, with signatures and findings, of which only the port rows are
  // used here. The rows come process by process in scan order, followed by those of the hidden
  // sockets.
  const ProbeMachine machine = probeMachine();
  // Counted once, ahead of the choice of output, so both forms give the same number.
  const int exposed = TriageView::exposedCount(machine.ports);
  if (!options.json) {
    QString text;
    // The process and user names come from outside and are escaped, so that a line break in one
    // cannot start a false row. The JSON form passes them on unchanged and leaves the escaping to
    // QJsonDocument.
    for (const PortEntry& row : machine.ports)
      text += QStringList{QString::number(row.localPort), row.proto, row.localAddress, row.state, row.pidText(),
                          terminalSafe(row.processName), terminalSafe(row.user)}
                  .join(QLatin1Char(' ')) +
              QLatin1Char('\n');
    // arg() applies to the last line alone, before it is joined to the rows, so a "%1" in a
    // process name stays as it is. With no rows this line is the whole output.
    probeOut((text + QStringLiteral("exposed %1\n").arg(exposed)).toUtf8());
    return 0;
  }
  QJsonArray rows;
  // The uid is widened to 64 bits, which leaves room for ids above 2147483647, the largest a
  // 32-bit int holds.
  for (const PortEntry& row : machine.ports)
    rows.append(QJsonObject{{QStringLiteral("port"), row.localPort},
                            {QStringLiteral("proto"), row.proto},
                            {QStringLiteral("address"), row.localAddress},
                            {QStringLiteral("remote"), row.remoteText()},
                            {QStringLiteral("state"), row.state},
                            {QStringLiteral("listening"), row.isListening},
                            {QStringLiteral("pid"), row.pid},
                            {QStringLiteral("process"), row.processName},
                            {QStringLiteral("uid"), qint64(row.uid)},
                            {QStringLiteral("user"), row.user}});
  probeOut(QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows}, {QStringLiteral("exposed"), exposed}})
               .toJson(QJsonDocument::Indented));
  return 0;
}

const ProbeRegistration registration({QStringLiteral("ports"), QStringLiteral("[--json]"), run});

}  // namespace
