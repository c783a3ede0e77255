/*
 * Produces the explanation for the subject on screen, from the cache or from a run on a pool
 * thread. explain() works out the route and the request key, and on a miss starts a worker that
 * holds copies and a shared cancel signal, not the store's fields. The outcome returns to the
 * application's thread, where it must still match the signal, the generation and the subject.
 * m_key names the subject shown, while the cache goes by the full request, so one subject can have
 * an answer per route.
 */
#include "viewmodels/ExplainStore.h"
#include "platform/Guarded.h"

#include <QFuture>
#include <QtConcurrent>

#include "platform/CancelSignal.h"
#include "services/AskRunner.h"
#include "services/ExplainPrompt.h"
#include "services/ExplainService.h"
#include "services/LanguageModel.h"

ExplainServices ExplainServices::live() {
  ExplainServices s;
  s.runner = std::make_shared<ProcessRunner>();
  s.model = systemLanguageModel();
  return s;
}

// An availability passed in wins over asking the model; with neither, the field keeps its default.
ExplainStore::ExplainStore(ExplainServices services, std::optional<ExplainAvailability> availability, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_route([] { return ExplainRoute::onDevice(); }) {
  if (availability)
    m_availability = *availability;
  else if (m_services.model)
    m_availability = availabilityOf(*m_services.model);
}

ExplainStore::~ExplainStore() { cancelRunning(); }

ExplainAvailability ExplainStore::availabilityOf(const LanguageModel& model) {
  using Kind = ExplainAvailability::Kind;
  switch (model.status()) {
    case AppleModelStatus::available: return {Kind::available, {}};
    case AppleModelStatus::appleIntelligenceOff: return {Kind::appleIntelligenceOff, {}};
    case AppleModelStatus::modelNotReady: return {Kind::modelDownloading, {}};
    case AppleModelStatus::unsupportedDevice: return {Kind::unsupportedDevice, {}};
    // Leaves the switch for the last return, which also covers a value outside the enum.
    case AppleModelStatus::unsupportedSystem: break;
  }
  return {Kind::unsupportedSystem, {}};
}

void ExplainStore::setRoute(std::function<ExplainRoute()> route) {
  // An empty function is replaced, because m_route is called unchecked and an empty std::function
  // throws.
  m_route = route ? std::move(route) : [] { return ExplainRoute::onDevice(); };
}

QString ExplainStore::requestKey(const ExplainSubject& subject, const ExplainRoute& route) {
  QString via;
  switch (route.kind) {
    // The model is part of the key, so two models of one back-end do not share answers. Without a
    // model the part ends in the slash.
    case ExplainRoute::Kind::cli: via = toRaw(route.backend) + QLatin1Char('/') + route.model.value_or(QString()); break;
    case ExplainRoute::Kind::onDevice: via = QStringLiteral("onDevice"); break;
    case ExplainRoute::Kind::blocked: via = QStringLiteral("blocked"); break;
  }
  // A unit separator cannot occur in the cleaned prompt.
  return subject.kindKey() + QChar(0x1f) + ExplainPrompt::build(subject) + QChar(0x1f) + via;
}

void ExplainStore::setState(const State& state) {
  if (state == m_state) return;
  m_state = state;
  Q_EMIT stateChanged();
}

void ExplainStore::cancelRunning() {
  // The generation rises even when nothing runs, so an outcome already on its way back no longer
  // matches.
  ++m_generation;
  if (m_cancel) m_cancel->cancel();
  m_cancel.reset();
}

void ExplainStore::select(const ExplainSubject& subject) {
  const QString key = subject.cacheKey();
  // Selecting the same subject again keeps its running request and its state, a failure included.
  if (m_key == key) return;
  cancelRunning();
  m_key = key;
  // Looked up under the present route: an answer another route gave does not count.
  const auto cached = m_cache.constFind(requestKey(subject, m_route()));
  setState(cached != m_cache.constEnd() ? State{State::Kind::ready, *cached} : State{});
}

void ExplainStore::explain(const ExplainSubject& subject, bool force) {
  const ExplainRoute first = m_route();
  if (first.kind == ExplainRoute::Kind::blocked) return;
  if (first.kind == ExplainRoute::Kind::onDevice && m_availability.kind != ExplainAvailability::Kind::available)
    return;
  const ExplainRoute route = m_route();
  const QString key = subject.cacheKey();
  m_key = key;
  const QString request = requestKey(subject, route);
  if (!force) {
    const auto cached = m_cache.constFind(request);
    if (cached != m_cache.constEnd()) {
      setState({State::Kind::ready, *cached});
      return;
    }
  }
  cancelRunning();
  setState({State::Kind::loading, {}});
  // Read after cancelRunning() has raised it, so the number belongs to this request.
  const quint64 generation = m_generation;
  auto cancel = std::make_shared<CancelSignal>();
  m_cancel = cancel;
  const ExplainServices services = m_services;
  QFuture<ExplainOutcome> work = QtConcurrent::run(askThreadPool(), [services, route, subject, cancel] {
    if (route.kind == ExplainRoute::Kind::onDevice) {
      if (!services.model) return ExplainOutcome::fail(QStringLiteral("The on-device model could not answer this one."));
      return ExplainService::explain(subject, *services.model, *cancel);
    }
    QString error;
    // Runs on the pool thread. An unset function counts as an empty folder and ends in the general
    // message.
    const QString folder = services.workingDirectory ? services.workingDirectory(&error) : QString();
    if (folder.isEmpty())
      return ExplainOutcome::fail(error.isEmpty() ? QStringLiteral("The tools' working folder is not available.")
                                                  : error);
    return ExplainService::explainWithTool(subject, route, folder, *services.runner, *cancel);
  });
  // The store is the context: a store that is gone drops the outcome.
  work.then(QCoreApplication::instance(), guarded(this, [this, generation, key, request, cancel](const ExplainOutcome& outcome) {
    // The subject is tested too, because a cached hit in explain() changes m_key without raising
    // the generation: if B is shown from the cache while A runs, A's outcome is dropped here.
    if (cancel->isCancelled() || generation != m_generation || m_key != key) return;
    m_cancel.reset();
    if (outcome.accepted) {
      // Only accepted answers are kept, so asking again after a failure starts a new run.
      m_cache.insert(request, outcome.text);
      setState({State::Kind::ready, outcome.text});
    } else {
      setState({State::Kind::failed, outcome.text});
    }
  }));
}
