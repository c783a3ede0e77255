// quorvane-probe launch-action load|unload|remove LABEL [--json]: runs the window's own action on
// a unit or autostart entry (the store's routes, without the confirmation; a system unit through
// the administrator prompt) and prints the outcome and the item's state afterwards.
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>

#include "ProbeCommand.h"
#include "models/LaunchActionWords.h"
#include "viewmodels/ProcessListServices.h"
#include "viewmodels/ProcessListViewModel.h"

namespace {

// Used by the usage message and by the registration at the end. It has to stay above the
// registration, since objects in one source file are initialised in the order they are written.
const QString kUsage = QStringLiteral("load|unload|remove LABEL [--json]");

// Only the action's own name is lowered, not the typed word, so "load" is accepted and "Load" is
// not. Anything else gives none, which the caller treats as wrong usage.
std::optional<LaunchItemAction> actionNamed(const QString& name) {
  for (const LaunchItemAction action : {LaunchItemAction::load, LaunchItemAction::unload, LaunchItemAction::remove})
    if (toRaw(action).toLower() == name) return action;
  return std::nullopt;
}

// Turns the model's asynchronous refresh into a blocking one. The callback may run before
// refreshLaunchItems returns, and quitting a loop that is not running has no effect; without
// `done`, exec() would then wait for ever. The callback refers to locals here, so this function
// must not return before it has run.
void refresh(ProcessListViewModel& model) {
  QEventLoop loop;
  bool done = false;
  model.refreshLaunchItems(true, [&] {
    done = true;
    loop.quit();
  });
  if (!done) loop.exec();
}

// Returns a copy, so the result stays valid when a later refresh replaces the model's list. Should
// two entries share a label, the first is taken.
std::optional<LaunchItem> find(const ProcessListViewModel& model, const QString& label) {
  for (const LaunchItem& item : model.launchItems())
    if (item.label == label) return item;
  return std::nullopt;
}

QString outcomeWord(const PrivilegedResult& result) {
  switch (result.kind) {
    case PrivilegedResult::Kind::succeeded: return QStringLiteral("succeeded");
    case PrivilegedResult::Kind::cancelled: return QStringLiteral("cancelled");
    case PrivilegedResult::Kind::failed: return QStringLiteral("failed");
  }
  return {};
}

// An item that is no longer listed is null, which is what "after" shows once a removal has taken
// the entry away.
QJsonValue stateJson(const std::optional<LaunchItem>& item) {
  if (!item) return QJsonValue::Null;
  return QJsonObject{{QStringLiteral("label"), item->label},
                     {QStringLiteral("plistPath"), item->plistPath},
                     {QStringLiteral("status"), toRaw(item->status())},
                     {QStringLiteral("isLoaded"), item->isLoaded},
                     {QStringLiteral("isDisabled"), item->isDisabled},
                     {QStringLiteral("runAtLoad"), item->runAtLoad},
                     {QStringLiteral("pid"), item->pid ? QJsonValue(*item->pid) : QJsonValue::Null}};
}

// The text counterpart of stateJson with fewer fields; "enabled" is runAtLoad, and a missing pid
// is "-" so that the tab-separated columns keep their places.
QString stateLine(const std::optional<LaunchItem>& item) {
  if (!item) return QStringLiteral("afterwards: not listed\n");
  return QStringLiteral("afterwards: %1\t%2\tenabled=%3\tpid=%4\t%5\n")
      .arg(terminalSafe(item->label), toRaw(item->status()),
           item->runAtLoad ? QStringLiteral("yes") : QStringLiteral("no"),
           item->pid ? QString::number(*item->pid) : QStringLiteral("-"), terminalSafe(item->plistPath));
}

// Gives 2 for wrong usage, and 1 when the label is not listed, the item belongs to the
// distribution or the action failed. The state is read, the action is run to its end, and the
// state is read again, in that order.
int run(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  // `action` can only be set when there are exactly two words, so testing it below also covers the
  // count and makes positional[1] valid.
  const auto action = options.positional.size() == 2 ? actionNamed(options.positional[0]) : std::nullopt;
  if (!options.error.isEmpty() || !action || options.repeat != 1) {
    probeErr(QStringLiteral("usage: launch-action %1\n").arg(kUsage));
    return 2;
  }
  const QString label = options.positional[1];
  ProcessListViewModel model(ProcessListServices::live());
  refresh(model);
  const auto item = find(model, label);
  if (!item) {
    probeErr(QStringLiteral("launch-action: no unit or autostart entry is labelled %1\n").arg(terminalSafe(label)));
    return 1;
  }
  // Tested before the model is asked to do anything, so such a unit is left as it is and no prompt
  // appears.
  if (item->scope == LaunchItemScope::apple) {
    probeErr(QStringLiteral("launch-action: %1 belongs to the distribution; its units are never acted on\n")
                 .arg(terminalSafe(label)));
    return 1;
  }

  // Starts as a failure so that a wait that ends without an outcome is reported as failed and
  // exits with 1, not as a success.
  PrivilegedResult result = PrivilegedResult::failed(QStringLiteral("The action did not run."));
  QEventLoop loop;
  bool finished = false;
  // Connected before the action starts, because the signal may be sent while performLaunchAction
  // is still running. `finished` then keeps the loop from being entered after its quit() has
  // already passed.
  QObject::connect(&model, &ProcessListViewModel::launchActionFinished, &loop,
                   [&](LaunchItemAction, const LaunchItem&, const PrivilegedResult& outcome) {
                     result = outcome;
                     finished = true;
                     loop.quit();
                   });
  model.performLaunchAction(*action, *item);
  if (!finished) loop.exec();
  // The model has to be read anew for the state the action left behind. `item` is a copy from
  // before and still holds the old one, which the JSON form prints as "before".
  refresh(model);
  const auto after = find(model, label);

  const QString verb = launchActionVerb(*action);
  if (options.json) {
    const QJsonObject out{{QStringLiteral("action"), toRaw(*action).toLower()},
                          {QStringLiteral("verb"), verb},
                          {QStringLiteral("label"), label},
                          {QStringLiteral("outcome"), outcomeWord(result)},
                          {QStringLiteral("message"), result.message},
                          {QStringLiteral("before"), stateJson(item)},
                          {QStringLiteral("after"), stateJson(after)}};
    probeOut(QJsonDocument(out).toJson(QJsonDocument::Indented));
  } else {
    QString text = QStringLiteral("%1 %2: %3\n").arg(verb, terminalSafe(label), outcomeWord(result));
    if (!result.message.isEmpty()) text += terminalText(result.message) + QLatin1Char('\n');
    text += stateLine(after);
    probeOut(text.toUtf8());
  }
  // A cancelled action exits with 0 like a successful one; only the outcome word in the output
  // tells the two apart.
  return result.kind == PrivilegedResult::Kind::failed ? 1 : 0;
}

const ProbeRegistration registration({QStringLiteral("launch-action"), kUsage, run});

}  // namespace
