/*
 * Turns the store's asynchronous refresh into a blocking call for commands that have no event loop
 * of their own running. The refresh, and the launch item rescan if asked for, are each waited for
 * without a limit; the package checks after them get limitMs. Whatever is still pending then is
 * reported and makes the result false.
 */
#include "StoreRefresh.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "ProbeCommand.h"
#include "viewmodels/ProcessListViewModel.h"

namespace {

void wait(const std::function<void(std::function<void()>)>& start) {
  QEventLoop loop;
  bool done = false;
  start([&] {
    done = true;
    loop.quit();
  });
  // A start that calls back at once has already called quit(), which does nothing to a loop not
  // yet running; exec() would then never return.
  if (!done) loop.exec();
}

}  // namespace

bool refreshSettled(ProcessListViewModel& model, const QString& command, bool launchItems, int limitMs) {
  wait([&](std::function<void()> done) { model.refresh(std::move(done)); });
  if (launchItems) wait([&](std::function<void()> done) { model.refreshLaunchItems(true, std::move(done)); });
  // The checks run on a pool beside the refresh and end after it.
  if (!model.pendingChecks().isEmpty()) {
    QEventLoop loop;
    QObject::connect(&model, &ProcessListViewModel::checksFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // Asked again because either the signal or the timer may have ended the loop.
  const QStringList pending = model.pendingChecks();
  if (pending.isEmpty()) return true;
  constexpr qsizetype kNamed = 5;
  QStringList named;
  // With seven pending, five are named and "and 2 more" follows.
  for (const QString& name : pending.first(std::min(kNamed, pending.size()))) named.append(terminalSafe(name));
  const QString files = pending.size() == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(pending.size());
  QString text = QStringLiteral("%1: the package checks of %2 had not ended after %3 s, so what follows lacks their "
                                "verdicts and the findings that depend on them: %4")
                     .arg(command, files)
                     .arg(limitMs / 1000)
                     .arg(named.join(QStringLiteral(", ")));
  if (pending.size() > kNamed) text += QStringLiteral(" and %1 more").arg(pending.size() - kNamed);
  probeErr(text + QLatin1Char('\n'));
  return false;
}
