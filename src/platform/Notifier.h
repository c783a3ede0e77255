#pragma once

#include <QString>
#include <optional>

#include "models/Finding.h"

// Posts user notifications. The store talks to this interface so that tests can watch it.
class Notifier {
 public:
  virtual ~Notifier() = default;

  // Why notifications cannot be shown here, or none when they can (the counterpart of a
  // refused notification permission).
  virtual std::optional<QString> unavailableReason() = 0;
  // Shows one notification for a new finding; a later one for the same finding id replaces it.
  // Refusals are dropped silently.
  virtual void postNewFinding(const Finding& finding) = 0;
};
