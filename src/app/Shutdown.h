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
};

// True when everything ended within the budget.
bool run(const Work& work, std::chrono::milliseconds budget, const LogSink& log);

}  // namespace Shutdown
