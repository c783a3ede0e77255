#pragma once

#include <QString>
#include <memory>

#include "models/Finding.h"
#include "platform/Notifier.h"

// User notifications for new findings.
namespace Notifications {

struct Content {
  QString title;
  QString body;

  bool operator==(const Content&) const = default;
};

// Title: the finding's title. Body: "name · PID n", or "name · k processes" for several pids.
Content content(const Finding& finding);

// The notifier postNewFinding() uses: the desktop's notification service unless replaced.
Notifier& shared();
// Replaces the shared notifier (tests); nullptr goes back to the desktop's.
void setShared(std::shared_ptr<Notifier> notifier);

void postNewFinding(const Finding& finding);

}  // namespace Notifications
