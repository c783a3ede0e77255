// quorvane-probe detail: everything the inspector loads for one process, as JSON.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ProbeCommand.h"
#include "services/ProcessDetailLoader.h"
#include "services/ProcessScanner.h"

namespace {

// Keeps "not known" apart from "known and empty": an absent value becomes null, while an empty
// string stays "".
QJsonValue orNull(const std::optional<QString>& value) {
  return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The same distinction for lists: null when there is no list, [] when there is one without
// entries.
QJsonValue orNull(const std::optional<QStringList>& list) {
  return list ? QJsonValue(QJsonArray::fromStringList(*list)) : QJsonValue(QJsonValue::Null);
}

// The set of keys is the same for every signature, so a reader can rely on each being there.
// Without `code`, "program" and "loader" are null but "unpackagedCode" is an empty array, so that
// array alone does not tell missing code details from code with nothing foreign in it.
QJsonObject toJson(const SignatureInfo& s) {
  return QJsonObject{
      {QStringLiteral("kind"), toRaw(s.kind)},
      {QStringLiteral("shown"), signingName(s)},
      {QStringLiteral("store"), orNull(s.store)},
      {QStringLiteral("identifier"), orNull(s.identifier)},
      {QStringLiteral("packageVersion"), orNull(s.packageVersion)},
      {QStringLiteral("teamID"), orNull(s.teamID)},
      {QStringLiteral("authorities"), QJsonArray::fromStringList(s.authorities)},
      {QStringLiteral("hardenedRuntime"), s.hardenedRuntime},
      {QStringLiteral("missingProtections"), QJsonArray::fromStringList(s.missingProtections)},
      {QStringLiteral("isPlatformBinary"), s.isPlatformBinary},
      {QStringLiteral("error"), orNull(s.error)},
      {QStringLiteral("program"), s.code ? orNull(s.code->image) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("loader"), s.code ? orNull(s.code->loader) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("unpackagedCode"), QJsonArray::fromStringList(s.code ? s.code->foreignCode : QStringList())},
  };
}

// The shape depends on "kind", which a reader has to look at first. A script file has "path" and a
// signature object; inline code has "option" in place of "path", and its "signature" is a plain
// text giving the reason there is none. No script at all gives null.
QJsonValue toJson(const std::optional<ScriptInfo>& script) {
  if (!script) return QJsonValue(QJsonValue::Null);
  return QJsonObject{
      {QStringLiteral("kind"), script->isInline() ? QStringLiteral("inline") : QStringLiteral("file")},
      {QStringLiteral("interpreter"), script->interpreter},
      {script->isInline() ? QStringLiteral("option") : QStringLiteral("path"), script->path},
      {QStringLiteral("signature"), script->isInline() ? QJsonValue(inlineCodeReason()) : QJsonValue(toJson(script->signature))},
  };
}

// Each kind writes just the fields that belong to it, so "label" or "pid" may be looked for only
// after "kind" is known. `unknown` leaves the switch and shares the last return with any value
// outside the enum.
QJsonObject toJson(const LaunchOrigin& o) {
  switch (o.kind) {
    case LaunchOrigin::Kind::launchdJob:
      return {{QStringLiteral("kind"), QStringLiteral("launchdJob")},
              {QStringLiteral("label"), o.label},
              {QStringLiteral("plistPath"), o.plistPath}};
    case LaunchOrigin::Kind::launchd:
      return {{QStringLiteral("kind"), QStringLiteral("launchd")}, {QStringLiteral("isApp"), o.isApp}};
    case LaunchOrigin::Kind::parent:
      return {{QStringLiteral("kind"), QStringLiteral("parent")},
              {QStringLiteral("name"), o.name},
              {QStringLiteral("pid"), o.pid}};
    case LaunchOrigin::Kind::kernel: return {{QStringLiteral("kind"), QStringLiteral("kernel")}};
    case LaunchOrigin::Kind::unknown: break;
  }
  return {{QStringLiteral("kind"), QStringLiteral("unknown")}};
}

QJsonObject toJson(const ProcessDetail& d) {
  // Starts as null and is replaced only when the sockets were loaded, so a process without sockets
  // gives [] and one whose sockets are not known gives null. The bundle below follows the same
  // pattern.
  QJsonValue sockets(QJsonValue::Null);
  if (d.sockets) {
    QJsonArray list;
    for (const SocketInfo& s : *d.sockets) list.append(socketJson(s));
    sockets = list;
  }
  QJsonValue bundle(QJsonValue::Null);
  if (d.bundle)
    bundle = QJsonObject{{QStringLiteral("path"), d.bundle->path},
                         {QStringLiteral("identifier"), orNull(d.bundle->identifier)},
                         {QStringLiteral("name"), orNull(d.bundle->name)}};
  return QJsonObject{
      {QStringLiteral("pid"), d.pid},
      {QStringLiteral("workingDirectory"), orNull(d.workingDirectory)},
      {QStringLiteral("arguments"), orNull(d.arguments)},
      {QStringLiteral("environment"), orNull(d.environment)},
      {QStringLiteral("threadCount"), d.threadCount ? QJsonValue(*d.threadCount) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("cpuTime"), d.cpuTime ? QJsonValue(*d.cpuTime) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("nice"), d.nice ? QJsonValue(*d.nice) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("sockets"), sockets},
      {QStringLiteral("openFiles"), orNull(d.openFiles)},
      {QStringLiteral("openFileCount"), d.openFileCount},
      {QStringLiteral("signature"), toJson(d.signature)},
      {QStringLiteral("script"), toJson(d.script)},
      {QStringLiteral("launchOrigin"), toJson(d.launchOrigin)},
      {QStringLiteral("bundle"), bundle},
  };
}

// Gives 2 for wrong arguments, 1 when the scan has no such process and 0 after printing. The
// output is JSON whether or not --json is given.
int run(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  bool ok = false;
  // `ok` stays false unless there is exactly one positional word and it converts completely, so
  // the single test below also catches a missing pid, "12x" and numbers above 2147483647. Pid 0
  // passes and is looked up like the others.
  const qint32 pid = options.positional.size() == 1 ? options.positional.first().toInt(&ok) : 0;
  if (!options.error.isEmpty() || !ok || pid < 0 || options.repeat != 1) {
    probeErr(QStringLiteral("detail: %1\n").arg(options.error.isEmpty() ? QStringLiteral("usage: detail PID --json")
                                                                        : options.error));
    return 2;
  }
  // The entry and the parent's shown name come from a scan, as the application passes them.
  const ProcessScanner::Result scan = ProcessScanner::scan();
  // Points into scan.processes, so `scan` has to stay alive and unchanged until the detail is
  // loaded. The loop has no break; were a pid listed twice, the last entry would be used.
  const ProcessEntry* entry = nullptr;
  std::optional<QString> parentName;
  for (const ProcessEntry& p : scan.processes)
    if (p.pid == pid) entry = &p;
  if (!entry) {
    probeErr(QStringLiteral("detail: no process %1\n").arg(pid));
    return 1;
  }
  // The parent is looked up in the same scan, so both entries belong to one moment. The name stays
  // unset when the parent is not in the list, and the loader is then given an empty optional.
  for (const ProcessEntry& p : scan.processes)
    if (p.pid == entry->ppid) parentName = p.name;
  const ProcessDetail detail = ProcessDetailLoader::load(*entry, parentName);
  probeOut(QJsonDocument(toJson(detail)).toJson(QJsonDocument::Indented));
  return 0;
}

const ProbeRegistration registration({QStringLiteral("detail"), QStringLiteral("PID --json"), run});

}  // namespace
