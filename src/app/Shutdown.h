#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/SystemLog.h"

class ChatArchive;
class QThreadPool;

// What quitting waits for: the running children end first (no turn is written for them), then
// the archive writes what is queued. The whole wait is bounded.
namespace Shutdown {

struct Work {
  std::function<void()> stopChildren;   // asks every running child to end
  QThreadPool* childPool = nullptr;     // where the children are waited for
  std::shared_ptr<ChatArchive> archive;
  // Where answers are read before they are drawn: its queue is dropped and nothing is waited for, but a read
  // still running makes the quit incomplete, so the exit skips the destructors the read may still be using.
  QThreadPool* readers = nullptr;
};

// True when everything ended within the budget.
bool run(const Work& work, std::chrono::milliseconds budget, const LogSink& log);

}  // namespace Shutdown
