// quorvane-probe findings: the triage rules over one live scan, as JSON or as lines of text.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ProbeCommand.h"
#include "models/PortEntry.h"
#include "services/ProcessScanner.h"
#include "services/TriageRules.h"

namespace {

QString severityName(Severity severity) {
  switch (severity) {
    case Severity::critical: return QStringLiteral("critical");
    case Severity::medium: return QStringLiteral("medium");
    case Severity::low: return QStringLiteral("low");
  }
  return {};
}

// Absent values stay in the object as null, so each finding has the same keys.
QJsonValue optional(const std::optional<QString>& value) {
  return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Converted to UTC so that the text does not depend on the machine's time zone: 14:00 at +02:00 is
// written as 12:00:00.000Z.
QJsonValue optional(const std::optional<QDateTime>& value) {
  return value ? QJsonValue(value->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

// The severity is worked out from the rule and not read from the finding, so two findings of one
// rule cannot differ in it. The JSON and the text listing both take it from there.
QJsonObject toJson(const Finding& f) {
  QJsonArray pids;
  for (qint32 pid : f.pids) pids.append(pid);
  QJsonArray evidence;
  for (const Evidence& e : f.evidence)
    evidence.append(QJsonObject{{QStringLiteral("label"), e.label}, {QStringLiteral("value"), e.value}});
  return QJsonObject{
      {QStringLiteral("id"), f.id()},
      {QStringLiteral("rule"), toRaw(f.rule)},
      {QStringLiteral("severity"), severityName(severity(f.rule))},
      {QStringLiteral("title"), f.title()},
      {QStringLiteral("key"), f.key},
      {QStringLiteral("processName"), f.processName},
      {QStringLiteral("path"), optional(f.path)},
      {QStringLiteral("pids"), pids},
      {QStringLiteral("subtitle"), f.subtitle},
      {QStringLiteral("evidence"), evidence},
      {QStringLiteral("timestamp"), optional(f.timestamp)},
      {QStringLiteral("timestampLabel"), optional(f.timestampLabel)},
  };
}

// The exit code tells whether the command ran, not what it found: it is 0 with no findings and
// with critical ones alike, and 2 for arguments it does not take. A script has to read the output
// to judge the result.
int run(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  if (!options.error.isEmpty() || !options.positional.isEmpty() || options.repeat != 1) {
    probeErr(QStringLiteral("findings: %1\n").arg(options.error.isEmpty() ? QStringLiteral("only --json is accepted")
                                                                          : options.error));
    return 2;
  }
  // Said as soon as it is known: the signatures may take a while longer.
  const ProbeMachine machine = probeMachine([] {
    probeErr(QStringLiteral("A service manager did not answer in time: units are dated from their folders alone.\n"));
  });
  // A reference into `machine`, which lives until the end of this function, so the list is not
  // copied.
  const QList<Finding>& findings = machine.findings;
  if (options.json) {
    QJsonArray list;
    for (const Finding& f : findings) list.append(toJson(f));
    probeOut(QJsonDocument(list).toJson(QJsonDocument::Indented));
    return 0;
  }
  QString text;
  // The width of -8 pads the severity on the right to the length of "critical", the longest of the
  // three words, so the titles line up: "low" is followed by five spaces of padding and then the
  // separating one.
  for (const Finding& f : findings)
    text += QStringLiteral("%1").arg(severityName(severity(f.rule)), -8) + QLatin1Char(' ') + terminalSafe(f.title()) +
            QStringLiteral(" \u2014 ") + terminalSafe(f.subtitle) + QLatin1Char('\n');
  // With no findings the text is empty, so nothing is said in words; the JSON form prints an empty
  // array instead.
  probeOut(text.toUtf8());
  return 0;
}

const ProbeRegistration registration({QStringLiteral("findings"), QStringLiteral("[--json]"), run});

}  // namespace
