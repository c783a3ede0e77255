#include "app/Shutdown.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <future>
#include <thread>

#include "services/ChatArchive.h"

namespace Shutdown {

bool run(const Work& work, std::chrono::milliseconds budget, const LogSink& log) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + budget;
  const auto left = [&] {
    return std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  };
  bool complete = true;

  if (work.stopChildren) work.stopChildren();
  if (work.childPool && !work.childPool->waitForDone(int(left()))) {
    complete = false;
    if (log) log(QStringLiteral("Quit: an answer's child process did not end in time"));
  }
  if (work.readers) {
    work.readers->clear();
    if (!work.readers->waitForDone(0)) complete = false;
  }
  // The stopped questions store their ends on the GUI thread; let them land before the drain.
  QCoreApplication::sendPostedEvents();

  if (work.archive) {
    // The waiting thread holds the archive, so a write that never ends cannot block the exit.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> drained = done->get_future();
    std::thread([archive = work.archive, done] {
      archive->flush();
      done->set_value();
    }).detach();
    if (drained.wait_for(std::chrono::milliseconds(left())) != std::future_status::ready) {
      complete = false;
      if (log) log(QStringLiteral("Quit: the chat archive did not finish writing in time"));
    }
  }
  return complete;
}

}  // namespace Shutdown
