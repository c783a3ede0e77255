// Launch items: definitions, live state, their signatures and the actions on them.
#include "viewmodels/ProcessListViewModel.h"

#include <QThreadPool>
#include <QtConcurrent>

#include "models/LaunchActionWords.h"
#include "services/LaunchMergeUpdate.h"
#include "platform/Guarded.h"
#include "viewmodels/BackgroundPools.h"

namespace {

// Keeps the list of launch items current and runs the actions on them. A refresh takes the changes
// noted by the watch, reads definitions and live state on a pool thread, then merges both into
// m_launchItems on the application's thread and fills in signatures from the cache, asking for
// those it lacks. One refresh and one action run at a time, each held by its own flag; forced
// requests and watch changes that arrive during a refresh are kept as pending and started at its
// end. A finished action schedules a forced refresh. Definitions more than 30 seconds old are
// reread at the next refresh.
constexpr qint64 kLaunchDefinitionsMs = 30'000;

// Empty when neither manager is stalled, which is also how an earlier note gets cleared. If both
// stall, the two sentences are joined by a space; stale picks the wording for states carried over
// from an earlier answer.
QString managerNote(const LaunchItemScanner::LiveState& state) {
  QStringList parts;
  const auto say = [&parts](bool stalled, bool stale, const QString& which) {
    if (!stalled) return;
    parts << which + (stale ? QStringLiteral(" does not answer: its states shown are from its last answer and may be old.")
                            : QStringLiteral(" does not answer: whether its units run is unknown."));
  };
  say(state.userStalled, state.userStale, QStringLiteral("The user's service manager"));
  say(state.systemStalled, state.systemStale, QStringLiteral("The system's service manager"));
  return parts.join(QLatin1Char(' '));
}

}  // namespace

// Load goes straight to performLaunchAction; other actions become a pending request that waits for
// confirmation. Items in the apple scope are refused, and so is everything while an action is
// running, without a message.
void ProcessListViewModel::requestLaunchAction(LaunchItemAction action, const LaunchItem& item) {
  if (item.scope == LaunchItemScope::apple || m_isRunningLaunchAction) return;
  if (action == LaunchItemAction::load) {
    performLaunchAction(action, item);
    return;
  }
  if (!m_services.launchFacts) {
    setPendingLaunchAction(LaunchActionRequest{QUuid::createUuid(), item, action, LaunchUnitFacts::fromItem(item)});
    return;
  }
  // The confirmation names what goes with the unit (its triggers), so the manager is asked first.
  QtConcurrent::run(QThreadPool::globalInstance(), [f = m_services.launchFacts, item] { return f(item); })
      .then(QCoreApplication::instance(), guarded(this, [this, item, action](const LaunchUnitFacts& facts) {
        if (m_isRunningLaunchAction) return;
        setPendingLaunchAction(LaunchActionRequest{QUuid::createUuid(), item, action, facts});
      }));
}

void ProcessListViewModel::performLaunchAction(LaunchItemAction action, const LaunchItem& item) {
  if (item.scope == LaunchItemScope::apple || m_isRunningLaunchAction) return;
  assign(m_isRunningLaunchAction, true, &ProcessListViewModel::isRunningLaunchActionChanged);
  const bool root = m_myUID == 0;
  std::function<PrivilegedResult()> route;
  if (action == LaunchItemAction::remove) {
    // Removal is routed by scope, the other actions by kind: without root, removing an item
    // outside the user scope takes the privileged route even if it is not a daemon, while any
    // other action on that same item does not.
    route = item.scope != LaunchItemScope::user && !root ? std::function<PrivilegedResult()>([f = m_services.removePrivileged, item] { return f(item); })
                                                          : std::function<PrivilegedResult()>([f = m_services.removeUnprivileged, item] { return f(item); });
  } else {
    auto f = item.kind == LaunchItemKind::daemon && !root ? m_services.runPrivileged : m_services.runUnprivileged;
    route = [f, action, item] { return f(action, item); };
  }
  // Every route, the administrator prompt included, runs off the GUI thread.
  QtConcurrent::run(privilegedPool(), route).then(QCoreApplication::instance(), guarded(this, [this, action, item](const PrivilegedResult& result) {
    assign(m_isRunningLaunchAction, false, &ProcessListViewModel::isRunningLaunchActionChanged);
    switch (result.kind) {
      case PrivilegedResult::Kind::failed:
        setErrorMessage(QStringLiteral("Could not %1 %2: %3").arg(launchActionVerb(action), item.label, result.message),
                        {item.label, result.message});
        break;
      case PrivilegedResult::Kind::succeeded:
        if (action == LaunchItemAction::remove && m_launchSelection == item.id()) setLaunchSelection(std::nullopt);
        if (!result.message.isEmpty())
          setWarningMessage(QStringLiteral("%1 %2. systemctl said:\n%3").arg(launchActionDoneWord(action), item.label, result.message),
                            {item.label, result.message});
        break;
      case PrivilegedResult::Kind::cancelled:
        break;
    }
    Q_EMIT launchActionFinished(action, item, result);
    // The rescan follows failed and cancelled actions too, so the list is read afresh whatever the
    // route managed to do.
    scheduleAfter(m_services.actionDelayMs, [this] { refreshLaunchItems(true); });
  }));
}

void ProcessListViewModel::applyCachedSignatures(LaunchItem& item) const {
  if (item.program && item.program->startsWith(QLatin1Char('/'))) item.signature = cachedSignature(*item.program);
  for (LaunchCode& code : item.otherCode)
    if (code.path.startsWith(QLatin1Char('/'))) code.signature = cachedSignature(code.path);
  if (item.nowRunning && item.nowRunning->path.startsWith(QLatin1Char('/')))
    item.nowRunning->signature = cachedSignature(item.nowRunning->path);
}

bool ProcessListViewModel::applyCachedSignatures(QList<LaunchItem>& items) const {
  // Mirrors the writes in the single-item overload: a path covered there must be tested here too,
  // or a change in its signature alone would not be written.
  const auto current = [this](const LaunchItem& item) {
    if (item.program && item.program->startsWith(QLatin1Char('/')) && item.signature != cachedSignature(*item.program))
      return false;
    const auto judged = [this](const LaunchCode& code) {
      return !code.path.startsWith(QLatin1Char('/')) || code.signature == cachedSignature(code.path);
    };
    return (!item.nowRunning || judged(*item.nowRunning)) &&
           std::all_of(item.otherCode.cbegin(), item.otherCode.cend(), judged);
  };
  // Only an item whose signature changed is written, so an unchanged list is not copied.
  bool changed = false;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (current(std::as_const(items).at(i))) continue;
    applyCachedSignatures(items[i]);
    changed = true;
  }
  return changed;
}

void ProcessListViewModel::refreshLaunchItems(bool force, std::function<void()> done) {
  if (m_isRefreshingLaunch) {
    // A forced rescan is remembered and runs when this one ends, rather than lost; its caller is told once it has
    // run, not now, or it would read what was there before (the watch now refreshes in every view).
    if (force) {
      m_launchRefreshPending = true;
      if (done) m_launchPendingDone.append(std::move(done));
    } else if (done) {
      done();
    }
    return;
  }
  runLaunchRefresh(force, std::move(done));
}

void ProcessListViewModel::watchLaunch() {
  if (m_launchWatch || !m_services.launchWatch) return;
  m_launchWatch = m_services.launchWatch();
  if (!m_launchWatch) return;
  // A unit that keeps changing is asked about at most once per refresh.
  m_launchWatch->setUnitInterval(isLive() ? int(toRaw(m_interval) * 1000) : 2000);
  // Kept current in every mode: the Persistence tile counts these items while Launch is closed.
  connect(m_launchWatch.get(), &LaunchManagerWatch::changed, this, [this] {
    // A change during a refresh may have come after its state was read, so it is noted and leads
    // to one more refresh, however many signals arrive.
    if (m_isRefreshingLaunch)
      m_launchChangesPending = true;
    else
      refreshLaunchItems(false);
  });
}

void ProcessListViewModel::runLaunchRefresh(bool force, std::function<void()> done) {
  watchLaunch();
  LaunchItemScanner::LaunchChanges changes = m_launchWatch ? m_launchWatch->take() : LaunchItemScanner::LaunchChanges{};
  if (force) changes.user.everything = changes.system.everything = true;
  const qint64 nowMs = m_services.steadyMs();
  // An age of exactly 30000 ms still uses the stored definitions, 30001 does not. An empty list
  // counts as not yet read, so while no items are found every refresh rescans.
  const bool rescan = force || changes.definitions || m_launchDefinitions.isEmpty() || !m_launchDefinitionsAt ||
                      nowMs - *m_launchDefinitionsAt > kLaunchDefinitionsMs;
  auto update = m_services.launchLiveUpdate;
  // Nothing changed where the managers' signals would have said so: neither they nor the disk are asked.
  const bool quiet = update && m_launchLive && changes.user.quiet() && changes.system.quiet();
  // Quiet needs an earlier live state and an update function; lacking either, the live state is
  // asked for each time. On this path done is called before the method returns, and no refresh is
  // started.
  if (quiet && !rescan) {
    if (done) done();
    return;
  }
  m_isRefreshingLaunch = true;
  auto definitions = m_services.launchDefinitions;
  auto live = m_services.launchLiveState;
  const QList<LaunchItem> kept = m_launchDefinitions;
  const LaunchItemScanner::LiveState previous = m_launchLive.value_or(LaunchItemScanner::LiveState{});
  QtConcurrent::run(QThreadPool::globalInstance(),
                    [definitions, live, update, kept, rescan, previous, changes] {
                      QList<LaunchItem> found = rescan ? definitions() : kept;
                      LaunchItemScanner::LiveState state = update ? update(found, previous, changes) : live(found);
                      return std::make_pair(std::move(found), std::move(state));
                    })
      .then(QCoreApplication::instance(), guarded(this, [this, rescan, done = std::move(done)](
                      const std::pair<QList<LaunchItem>, LaunchItemScanner::LiveState>& result) {
        const QList<LaunchItem> lastDefinitions = m_launchDefinitions;
        const std::optional<LaunchItemScanner::LiveState> lastLive = std::exchange(m_launchLive, result.second);
        if (rescan) {
          m_launchDefinitions = result.first;
          m_launchDefinitionsAt = m_services.steadyMs();
        }
        const QString note = managerNote(result.second);
        // The note is compared separately because its text can change while the flag assigned
        // below stays as it was; both use the same signal.
        if (note != m_launchManagerNote) {
          m_launchManagerNote = note;
          Q_EMIT launchManagerAnsweredChanged();
        }
        assign(m_launchManagerAnswered, result.second.anyAnswered(), &ProcessListViewModel::launchManagerAnsweredChanged);
        mergeLaunchItems(result.first, result.second, lastDefinitions, lastLive);
        resolveLaunchSignatures();
        // Cleared only after the merge, and before done, so that a callback asking for another
        // refresh is not treated as arriving during this one.
        m_isRefreshingLaunch = false;
        if (done) done();
        // The forced run marks everything as changed, so it also covers changes noted by the
        // watch. The waiting callbacks are moved out first: one added during that run lands in a
        // new list and waits for the run after it.
        if (m_launchRefreshPending) {
          m_launchRefreshPending = false;
          m_launchChangesPending = false;
          runLaunchRefresh(true, [waiting = std::exchange(m_launchPendingDone, {})] {
            for (const auto& told : waiting) told();
          });
        } else if (std::exchange(m_launchChangesPending, false)) {
          runLaunchRefresh(false, {});
        }
      }));
}

void ProcessListViewModel::mergeLaunchItems(const QList<LaunchItem>& definitions, const LaunchItemScanner::LiveState& state,
                                            const QList<LaunchItem>& lastDefinitions,
                                            const std::optional<LaunchItemScanner::LiveState>& lastState) {
  // Held alone while it is brought up to date, so that writing the few items that changed copies nothing else.
  QList<LaunchItem> items = std::exchange(m_launchItems, {});
  bool changed = false;
  // Cached signatures may have moved on since the last merge. The kept items are brought up to
  // date here because finish reaches only the items that mergeUpdate hands to it.
  if (m_launchSignatureGeneration != m_signatureGeneration) changed = applyCachedSignatures(items);
  const auto finish = [this](LaunchItem& item) { applyCachedSignatures(item); };
  // A full merge is needed the first time, as there is no earlier result to update. The
  // mergeUpdate call stands left of the || so that it runs even when changed is already true.
  if (lastState && m_launchItemsMerged)
    changed = LaunchItemScanner::mergeUpdate(items, definitions, state, lastDefinitions, *lastState, finish) || changed;
  else {
    items = LaunchItemScanner::merge(definitions, state);
    for (LaunchItem& item : items) finish(item);
    changed = true;
  }
  m_launchSignatureGeneration = m_signatureGeneration;
  m_launchItems = std::move(items);
  m_launchItemsMerged = true;
  if (changed) Q_EMIT launchItemsChanged();
}

void ProcessListViewModel::resolveLaunchSignatures() {
  QStringList missing;
  const auto want = [&](const QString& path) {
    // Names that are not absolute are left out, matching applyCachedSignatures; a program shared
    // by three items is asked for once.
    if (path.startsWith(QLatin1Char('/')) && !m_signatureCache.byPath.contains(path) && !missing.contains(path)) missing.append(path);
  };
  for (const LaunchItem& item : std::as_const(m_launchItems)) {
    if (item.program) want(*item.program);
    for (const LaunchCode& code : item.otherCode) want(code.path);
    if (item.nowRunning) want(item.nowRunning->path);
  }
  if (missing.isEmpty()) return;
  // m_launchItems may have been rebuilt since the request, so the callback works on the list as it
  // is then. Taking it out of the member avoids a second owner there, so a write need not copy the
  // whole list.
  readSignatures(missing, {}, [this] {
    m_launchSignatureGeneration = m_signatureGeneration;
    QList<LaunchItem> items = std::exchange(m_launchItems, {});
    const bool changed = applyCachedSignatures(items);
    m_launchItems = std::move(items);
    if (changed) Q_EMIT launchItemsChanged();
  });
}
