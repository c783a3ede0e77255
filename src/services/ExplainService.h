#pragma once

#include <QString>

#include "models/ExplainRoute.h"
#include "models/ExplainSubject.h"
#include "services/OnDeviceError.h"

class AskRunner;
class CancelSignal;
class LanguageModel;

// Producing one explanation. Both producers block, so they run on the Ask pool.
namespace ExplainService {

// Accepted when the trimmed answer is longer than 23 characters and has more than 4 words.
ExplainOutcome validated(const QString& answer);
QString message(const LanguageModelError& error);

// From the on-device model (none on Linux: a clear failure).
ExplainOutcome explain(const ExplainSubject& subject, LanguageModel& model, const CancelSignal& cancel);

// From the route's command-line tool, run in the private working folder.
ExplainOutcome explainWithTool(const ExplainSubject& subject, const ExplainRoute& route,
                               const QString& workingDirectory, AskRunner& runner, const CancelSignal& cancel);

// The tool's standard input: the request, after the instructions for codex, which has no
// system-prompt option.
QString toolInput(const ExplainSubject& subject, AskBackend backend);

}  // namespace ExplainService
