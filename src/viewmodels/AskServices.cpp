#include "viewmodels/AskServices.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <unistd.h>

#include "platform/HomeFolder.h"
#include "platform/SteadyClock.h"
#include "platform/UserDefaults.h"
#include "services/AskRunner.h"
#include "services/ChatArchive.h"
#include "services/OnDeviceModels.h"

namespace {

// QTimer runs on the monotonic clock.
void afterSeconds(double seconds, QObject* context, std::function<void()> fire) {
  // QTimer takes an int, so the delay is held to 2147483647 ms, about 24.8 days; a negative one
  // becomes 0 and fires as soon as the event loop runs.
  const double ms = std::clamp(seconds * 1000.0, 0.0, double(std::numeric_limits<int>::max()));
  QTimer::singleShot(int(ms), context, std::move(fire));
}

// Starts nothing: every run fails as a tool that cannot be started.
class InertRunner final : public AskRunner {
 public:
  AskRunResult run(const QString&, const QStringList&, const QString&, const QString&, double,
                   const CancelSignal&) override {
    return AskRunResult::failure(AskRunnerError::launchFailed(QStringLiteral("no CLI is available here")));
  }
};

}  // namespace

AskServices AskServices::live() {
  AskServices s = inert(&UserDefaults::standard());
  s.runner = std::make_shared<ProcessRunner>();
  s.answerer = std::make_shared<OnDeviceAnswerer>();
  // Without a default folder the archive stays null, and chats live in memory only.
  if (const std::optional<QString> folder = ChatArchive::defaultDirectory())
    s.archive = std::shared_ptr<ChatArchive>(ChatArchive::open(*folder));
  s.uid = ::getuid();
  s.home = realHomeDirectory();
  const QString home = s.home;
  const uid_t uid = s.uid;
  // home and uid are captured by value because s is returned from here; the runtime folder is read
  // from the environment at each call.
  s.workingFolder = [home, uid] {
    return AskWorkFolder::prepare(qEnvironmentVariable("XDG_RUNTIME_DIR"), home, uid);
  };
  s.tools = AskTools::live();
  s.appleStatus = [] { return AppleModel::status(); };
  return s;
}

AskServices AskServices::inert(UserDefaults* defaults) {
  AskServices s;
  s.runner = std::make_shared<InertRunner>();
  // Kept as a plain pointer, so the settings store has to outlive these services.
  s.defaults = defaults;
  s.now = [] { return ChatDate::now(); };
  s.steadyMs = steadyMilliseconds;
  s.after = afterSeconds;
  s.uid = ::getuid();
  s.workingFolder = [] {
    return AskWorkFolder::Result{{}, QStringLiteral("No working folder is set up for the CLI here.")};
  };
  s.tools = AskTools::Context{{}, QStringLiteral("/bin/sh"), 5000, std::nullopt, std::nullopt};
  s.appleStatus = [] { return AppleModelStatus::unsupportedSystem; };
  s.openLink = [](const QUrl&) {};
  s.copyText = [](const QString&) {};
  s.pool = askThreadPool();
  return s;
}
