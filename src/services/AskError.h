#pragma once

#include <QString>
#include <variant>

#include "services/AskRunnerError.h"
#include "services/OnDeviceError.h"

// Any error a question can end with: a run of a tool, the on-device back-end, or the model.
using AskError = std::variant<AskRunnerError, OnDeviceError, LanguageModelError>;

namespace AskErrorText {

// The one source of the user texts of back-end errors, shown in a failure turn or an
// explanation's failure.
QString describe(const AskError& error);

}  // namespace AskErrorText
