// quorvane-probe launch [--json]: the units and autostart entries with the service managers'
// live state, as the Launch view shows them. Honours XDG_CONFIG_HOME and HOME like the app.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ProbeCommand.h"
#include "platform/CodeSignatureReader.h"
#include "services/LaunchItemScanner.h"

namespace {

// Works for types a QJsonValue can be built from, such as text, numbers and booleans. A value that
// is present but false or 0 is written as such, and only an absent one becomes null.
template <typename T>
QJsonValue optionalJson(const std::optional<T>& value) {
  if (!value) return QJsonValue::Null;
  return QJsonValue(*value);
}

// Gives an array of arrays, so the words of each command stay separate: sh, -c and "a b" remain
// three strings, and the space inside the last one cannot be mistaken for a break.
QJsonArray startsJson(const QList<QStringList>& starts) {
  QJsonArray out;
  for (const QStringList& words : starts) out.append(QJsonArray::fromStringList(words));
  return out;
}

// Every item has the same keys, with null where a value is absent. "nowRunningSignature" is null
// both when there is no running program to name and when there is one whose signature was not
// obtained, so it has to be read together with "nowRunning".
QJsonObject itemJson(const LaunchItem& item) {
  return {{QStringLiteral("label"), item.label},
          {QStringLiteral("kind"), toRaw(item.kind)},
          {QStringLiteral("scope"), scopeWord(item.scope)},
          {QStringLiteral("plistPath"), item.plistPath},
          {QStringLiteral("program"), optionalJson(item.program)},
          {QStringLiteral("arguments"), QJsonArray::fromStringList(item.arguments)},
          {QStringLiteral("runAtLoad"), item.runAtLoad},
          {QStringLiteral("keepAlive"), optionalJson(item.keepAlive)},
          {QStringLiteral("schedule"), optionalJson(item.schedule)},
          {QStringLiteral("disabledInPlist"), item.disabledInPlist},
          {QStringLiteral("isDisabled"), item.isDisabled},
          {QStringLiteral("isLoaded"), item.isLoaded},
          {QStringLiteral("pid"), item.pid ? QJsonValue(*item.pid) : QJsonValue::Null},
          {QStringLiteral("lastExitStatus"), optionalJson(item.lastExitStatus)},
          {QStringLiteral("signature"), item.signature ? QJsonValue(signingLabel(*item.signature)) : QJsonValue::Null},
          {QStringLiteral("nowRunning"), item.nowRunning ? QJsonValue(item.nowRunning->path) : QJsonValue::Null},
          {QStringLiteral("nowRunningSignature"), item.nowRunning && item.nowRunning->signature
                                                       ? QJsonValue(signingLabel(*item.nowRunning->signature))
                                                       : QJsonValue::Null},
          {QStringLiteral("status"), toRaw(item.status())},
          {QStringLiteral("state"), item.stateText()},
          {QStringLiteral("loadState"), item.loadState},
          {QStringLiteral("loadError"), item.loadError},
          {QStringLiteral("activeState"), item.activeState},
          {QStringLiteral("subState"), item.subState},
          {QStringLiteral("result"), item.result},
          {QStringLiteral("unitFileState"), item.unitFileState},
          {QStringLiteral("unreadable"), item.unreadable},
          {QStringLiteral("tooLarge"), item.tooLargeToRead},
          {QStringLiteral("starts"), startsJson(item.starts)},
          {QStringLiteral("startPre"), QJsonArray::fromStringList(item.startPre)}};
}

// Builds the list in stages: definitions first, then the managers' state for them, then the
// signatures of the programs that the merged list names. The signatures cannot come earlier,
// because the running programs are known only after the merge.
int run(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  if (!options.error.isEmpty() || !options.positional.isEmpty()) {
    probeErr((options.error.isEmpty() ? QStringLiteral("usage: launch [--json]") : options.error) + QLatin1Char('\n'));
    return 2;
  }
  // Read while the manager is asked, which may take until a stalled one is given up on.
  QFuture<void> packages = readPackagesAhead();
  const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
  // Takes the definitions as input, so it can only follow them. What it returns also records which
  // manager stalled and whether an older answer stood in, and the notes below are made from that.
  const LaunchItemScanner::LiveState live = LaunchItemScanner::liveState(definitions);
  QList<LaunchItem> items = LaunchItemScanner::merge(definitions, live);
  QString notes;
  // Stalled alone means the states are unknown; stalled and stale means they come from an earlier
  // answer. The two managers are judged separately, so one note, both or none may appear.
  if (live.userStalled)
    notes += live.userStale ? QStringLiteral("The user's service manager does not answer; its states are from its last answer.\n")
                           : QStringLiteral("The user's service manager does not answer; its states are unknown.\n");
  if (live.systemStalled)
    notes += live.systemStale ? QStringLiteral("The system's service manager does not answer; its states are from its last answer.\n")
                             : QStringLiteral("The system's service manager does not answer; its states are unknown.\n");
  // A stalled manager is told on standard error beside the JSON listing, before the signatures are read.
  if (options.json && !notes.isEmpty()) probeErr(notes);
  // A set, so a program shared by several items is looked up once. Only absolute paths go in; a
  // bare name such as "foo" does not say which file is meant, and its item keeps no signature from
  // this step.
  QSet<QString> programs;
  for (const LaunchItem& item : std::as_const(items)) {
    if (item.program && item.program->startsWith(QLatin1Char('/'))) programs.insert(*item.program);
    if (item.nowRunning && item.nowRunning->path.startsWith(QLatin1Char('/'))) programs.insert(item.nowRunning->path);
  }
  const QHash<QString, SignatureInfo> signatures = signaturesOf(programs.values());
  // Changes the items in place, hence the reference that is not const. Asking contains() first
  // matters because value() gives a default SignatureInfo for an unknown key, which would then be
  // shown as if it had been read.
  for (LaunchItem& item : items) {
    if (item.program && signatures.contains(*item.program)) item.signature = signatures.value(*item.program);
    if (item.nowRunning && signatures.contains(item.nowRunning->path))
      item.nowRunning->signature = signatures.value(item.nowRunning->path);
  }
  // Destroying a QFuture does not wait for its work, so the reading started above is waited for
  // here, before either form of output is written and the function returns.
  packages.waitForFinished();

  if (options.json) {
    QJsonArray array;
    for (const LaunchItem& item : items) array.append(itemJson(item));
    probeOut(QJsonDocument(array).toJson(QJsonDocument::Indented));
    return 0;
  }
  // The text form opens with the notes on standard output. The JSON form has already sent them to
  // standard error, which keeps its output parseable.
  QString text = notes;
  // Added only when no manager answered and none stalled; after a stall the notes already say why
  // the states are missing.
  if (!live.anyAnswered() && !live.anyStalled()) text += QStringLiteral("No service manager answered; states are unknown.\n");
  for (const LaunchItem& item : items) {
    // Builds one column from up to four parts, for example "/usr/bin/a (label), now running
    // /usr/bin/b (label)". Without a program it starts with "-", so the column is not left empty.
    QString program = item.program.value_or(QStringLiteral("-"));
    if (item.signature) program += QStringLiteral(" (") + signingLabel(*item.signature) + QLatin1Char(')');
    if (item.nowRunning) {
      program += QStringLiteral(", now running ") + item.nowRunning->path;
      if (item.nowRunning->signature) program += QStringLiteral(" (") + signingLabel(*item.nowRunning->signature) + QLatin1Char(')');
    }
    // All six values are filled in by a single arg() call, so a "%2" inside a label or path is not
    // expanded again. The program column is passed through terminalSafe as a whole, after its
    // parts are joined.
    text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                .arg(terminalSafe(item.label), toRaw(item.kind), scopeWord(item.scope), terminalSafe(item.stateText()),
                     item.pid ? QString::number(*item.pid) : QStringLiteral("-"), terminalSafe(program));
  }
  // Written for an empty list too, so "0 items" shows that the listing ran to its end.
  text += QStringLiteral("%1 items\n").arg(items.size());
  probeOut(text.toUtf8());
  return 0;
}

const ProbeRegistration registration({QStringLiteral("launch"), QStringLiteral("[--json]"), run});

}  // namespace
