#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/AskBackend.h"
#include "services/OnDeviceError.h"

class CancelSignal;

// An on-device language model: its status, its context size and one streamed response.
class LanguageModel {
 public:
  virtual ~LanguageModel() = default;

  virtual AppleModelStatus status() const = 0;
  // The context size in tokens, when the model reports one.
  virtual std::optional<int> contextSize() const = 0;
  // One response to the request in a new session with the instructions and no tools. onText
  // receives the whole text so far each time it grows. Blocks until the response ends; gives the
  // model's error, or nothing when it ended normally.
  virtual std::optional<LanguageModelError> respond(const QString& instructions, const QString& request,
                                                    int maximumResponseTokens,
                                                    const std::function<void(const QString&)>& onText,
                                                    const CancelSignal& cancel) = 0;
};

// The system's on-device model. Linux has none: its status is always unsupportedSystem and a
// response fails at once.
std::shared_ptr<LanguageModel> systemLanguageModel();
