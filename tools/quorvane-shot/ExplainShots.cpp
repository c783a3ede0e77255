// The "What is this?" card in each of its states, over a scripted tool.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "ShotMachine.h"
#include "ShotRegistry.h"
#include "platform/CancelSignal.h"
#include "services/AskRunner.h"
#include "viewmodels/ExplainStore.h"
#include "views/inspector/ReferenceSection.h"
#include "views/kit/Theme.h"

namespace {

// Scripted replacement for the command-line tool: run() ignores the question and every other
// argument but cancel, and replies from the two fields, which are to be set before the store asks.
struct CannedRunner : AskRunner {
  QString answer;
  bool hang = false;
  // With hang set, the call blocks its thread, looking at cancel every 20 ms, and returns once
  // cancellation is signalled. Without that signal it would never come back.
  AskRunResult run(const QString&, const QStringList&, const QString&, const QString&, double,
                   const CancelSignal& cancel) override {
    while (hang && !cancel.isCancelled()) QThread::msleep(20);
    // An empty answer doubles as the request for a timeout, so the failed card appears without a
    // real wait.
    if (answer.isEmpty()) return AskRunResult::failure(AskRunnerError::timedOut());
    return AskRunResult::success(answer);
  }
};

enum class Shown { idle, loading, ready, failed, blocked, onDevice };

// Builds the card with its own store and runner, both set up for the wanted state, and returns a
// parentless widget that the caller owns. The store, the layout and the section are children of it
// and go with it.
QWidget* cardShot(Shown shown) {
  auto runner = std::make_shared<CannedRunner>();
  runner->hang = shown == Shown::loading;
  runner->answer = shown == Shown::failed
                       ? QString()
                       : QStringLiteral("chronyd is the daemon of chrony, a network time protocol implementation. It "
                                        "keeps the system clock in step with time servers and can serve time to "
                                        "other machines on the network.");
  auto* root = new QWidget;
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, Theme::bgPanel());
  root->setPalette(palette);
  auto* store = new ExplainStore(ExplainServices{runner, nullptr, [](QString*) { return QStringLiteral("/tmp"); }},
                                 ExplainAvailability{ExplainAvailability::Kind::unsupportedSystem, {}}, root);
  // Blocked and onDevice get their own routes; idle, loading, ready and failed all share the
  // claude route and differ only in what the runner does and whether a question is asked.
  const ExplainRoute route =
      shown == Shown::blocked
          ? ExplainRoute::blocked(QStringLiteral("Explain uses Claude. Ask one question in Ask first to allow sending "
                                                 "to Anthropic."))
      : shown == Shown::onDevice
          ? ExplainRoute::onDevice()
          : ExplainRoute::cli(AskBackend::claude, QStringLiteral("/usr/local/bin/claude"), std::nullopt, 60);
  // The route is captured by value because the store keeps the function after this one has
  // returned.
  store->setRoute([route] { return route; });
  ProcessEntry entry;
  entry.name = QStringLiteral("chronyd");
  entry.path = QStringLiteral("/usr/sbin/chronyd");
  entry.signature = ShotMachine::packaged(QStringLiteral("chrony"), QStringLiteral("4.3-2+deb12u1"));
  const ExplainSubject subject = ExplainSubject::process(entry, QStringLiteral("/root"));
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(12, 12, 12, 12);
  column->addWidget(new ReferenceSection(*store, subject, root));
  column->addStretch(1);
  // The other three states are shown as built, with no question asked.
  if (shown == Shown::loading || shown == Shown::ready || shown == Shown::failed) {
    store->explain(subject);
    QElapsedTimer waited;
    waited.start();
    // Ready and failed must handle events until the answer has reached the store, for 3 seconds at
    // the most. Loading skips the wait, since its runner does not finish by itself and would use
    // up the whole limit.
    while (shown != Shown::loading && store->state().kind == ExplainStore::State::Kind::loading &&
           waited.elapsed() < 3000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return root;
}

// Initialising this constant registers the shots before main() runs, so nothing has to call into
// here.
[[maybe_unused]] const bool registered = [] {
  const struct {
    const char* name;
    Shown shown;
    const char* description;
  } states[] = {
      {"explain-idle", Shown::idle, "the What is this? card for chronyd before asking, Claude chosen"},
      {"explain-loading", Shown::loading, "the What is this? card while Claude explains chronyd"},
      {"explain-ready", Shown::ready, "the What is this? card with Claude's explanation of chronyd"},
      {"explain-failed", Shown::failed, "the What is this? card after the claude tool timed out"},
      {"explain-blocked", Shown::blocked, "the What is this? card blocked until a question in Ask allows sending"},
      {"explain-on-device", Shown::onDevice, "the What is this? card with the on-device model, which Linux has not"},
  };
  // Each closure copies its Shown value, as the states array is gone by the time a shot is built.
  for (const auto& state : states)
    ShotRegistry::add({QString::fromLatin1(state.name), QString::fromLatin1(state.description),
                       [shown = state.shown] { return cardShot(shown); }});
  return true;
}();

}  // namespace
