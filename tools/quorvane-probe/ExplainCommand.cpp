// quorvane-probe explain pid PID | port N | finding ID: asks the Explain store about one subject
// of a live refresh (with its package checks) exactly as the "What is this?" card does (the Ask store's back-end, consent
// and private folder), and prints the answer or why there is none.
#include <QEventLoop>
#include <QTimer>

#include "ProbeCommand.h"
#include "StoreRefresh.h"
#include "platform/HomeFolder.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ExplainStore.h"
#include "viewmodels/ProcessListServices.h"
#include "viewmodels/ProcessListViewModel.h"

namespace {

// Finds the subject in the already refreshed model. Each path that returns nothing sets *error
// first, so `error` must not be null; on success it is left untouched.
std::optional<ExplainSubject> subjectFor(const ProcessListViewModel& model, const QString& kind, const QString& value,
                                         QString* error) {
  const QString home = realHomeDirectory();
  bool ok = false;
  if (kind == QLatin1String("pid")) {
    const qint32 pid = value.toInt(&ok);
    // toInt gives 0 for text that is no number, so this lookup may hit the entry of pid 0; testing
    // `ok` in the next line keeps "abc" from being explained as that process.
    const auto found = model.byPid().constFind(pid);
    if (!ok || found == model.byPid().constEnd()) {
      *error = QStringLiteral("no process with pid %1").arg(value);
      return std::nullopt;
    }
    return ExplainSubject::process(*found, home);
  }
  if (kind == QLatin1String("port")) {
    const int number = value.toInt(&ok);
    // The first listening entry with this number is taken, so a port held by several sockets is
    // explained for one of them. Text that is no number matches nothing and ends in the same
    // message as an unused port.
    for (const PortEntry& port : model.ports())
      if (ok && port.isListening && port.localPort == number) {
        // The owner can be absent from the process table; the port is then explained without one
        // instead of being refused.
        const auto owner = model.byPid().constFind(port.pid);
        return ExplainSubject::port(port, owner != model.byPid().constEnd() ? std::optional(*owner) : std::nullopt,
                                    home);
      }
    *error = QStringLiteral("no listening port %1").arg(value);
    return std::nullopt;
  }
  if (kind == QLatin1String("finding")) {
    // The value has to equal the whole id, which is what the findings command prints under "id".
    for (const Finding& finding : model.findings())
      if (finding.id() == value) return ExplainSubject::finding(finding, model.findingOwner(finding), home);
    *error = QStringLiteral("no finding %1").arg(value);
    return std::nullopt;
  }
  *error = QStringLiteral("the subject is pid, port or finding");
  return std::nullopt;
}

// The exit codes tell the stages apart: 2 for wrong arguments or a subject that is not there, 3
// when the route rules out asking, 1 when asking ended without an answer, and 0 with the answer on
// standard output.
int run(const QStringList& args) {
  if (args.size() != 2) {
    probeErr(QStringLiteral("explain: pid PID | port N | finding ID\n"));
    return 2;
  }
  ProcessListViewModel model(ProcessListServices::live());
  // Has to come before the lookup, which reads the model's processes, ports and findings.
  refreshSettled(model, QStringLiteral("explain"));
  QString error;
  const std::optional<ExplainSubject> subject = subjectFor(model, args[0], args[1], &error);
  if (!subject) {
    probeErr(QStringLiteral("explain: ") + error + QLatin1Char('\n'));
    return 2;
  }
  // Declared before `explain` because the route callback holds a reference to it. Locals are
  // destroyed in reverse order, so `ask` outlives the store that may call back into it.
  AskStore ask(AskServices::live());
  ExplainStore explain(ExplainServices::live());
  explain.setRoute([&ask] { return ask.explainRoute(); });
  explain.setWorkingDirectory(ask.explainWorkingFolder());
  // The route is looked at before anything is asked, so a blocked or on-device route ends here
  // with its own message and no request is started.
  const ExplainRoute route = explain.route();
  if (route.kind == ExplainRoute::Kind::blocked) {
    probeErr(route.message + QLatin1Char('\n'));
    return 3;
  }
  if (route.kind == ExplainRoute::Kind::onDevice) {
    probeErr(QStringLiteral("Explain uses the on-device model, and Linux has none. Turn on \"Use for Explain\" with a "
                            "command-line tool in Settings.\n"));
    return 3;
  }
  explain.select(*subject);
  explain.explain(*subject);
  QEventLoop loop;
  // The state may change several times; only one that is no longer `loading` ends the wait.
  QObject::connect(&explain, &ExplainStore::stateChanged, &loop, [&] {
    if (explain.state().kind != ExplainStore::State::Kind::loading) loop.quit();
  });
  // The store may have finished inside explain() already. Its signal would then be past, and
  // entering the loop without this test would wait for one that may never come.
  if (explain.state().kind == ExplainStore::State::Kind::loading) loop.exec();
  const ExplainStore::State state = explain.state();
  if (state.kind == ExplainStore::State::Kind::ready) {
    probeOut((state.text + QLatin1Char('\n')).toUtf8());
    return 0;
  }
  probeErr(state.text + QLatin1Char('\n'));
  return 1;
}

const ProbeRegistration registration({QStringLiteral("explain"), QStringLiteral("pid PID | port N | finding ID"), run});

}  // namespace
