/*
 * Gets an explanation either from an on-device model or from a command-line tool. Both ways take
 * their texts from ExplainPrompt, turn an error into a failed outcome with readable text, and pass
 * what remains through the same length check. No state is kept between calls.
 */
#include "services/ExplainService.h"

#include "models/Graphemes.h"
#include "platform/CancelSignal.h"
#include "services/AskCommand.h"
#include "services/AskError.h"
#include "services/AskRunner.h"
#include "services/ExplainPrompt.h"
#include "services/LanguageModel.h"

namespace ExplainService {

// Both limits must be passed after trimming. "It is a web server daemon" has 25 characters and 6
// words and is accepted; a long answer of 4 words is not. Only spaces separate words, so two words
// with just a line break between them count as one.
ExplainOutcome validated(const QString& answer) {
  const QString text = answer.trimmed();
  if (Graphemes::longerThan(text, 23) && text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() > 4)
    return ExplainOutcome::accept(text);
  return ExplainOutcome::fail(QStringLiteral("The model returned an empty explanation."));
}

QString message(const LanguageModelError& error) {
  switch (error.kind) {
    case LanguageModelError::Kind::exceededContextWindowSize:
      return QStringLiteral("The request was too long for the on-device model.");
    case LanguageModelError::Kind::other: break;
  }
  return QStringLiteral("The on-device model could not answer this one.");
}

ExplainOutcome explain(const ExplainSubject& subject, LanguageModel& model, const CancelSignal& cancel) {
  // Asked first, so a model that is not available never gets a request.
  if (model.status() != AppleModelStatus::available)
    return ExplainOutcome::fail(QStringLiteral("Explanations need an on-device model, and Linux has none."));
  QString text;
  // Each callback carries the whole text so far, so it replaces the text; appending would repeat
  // the beginning. 220 is the response limit in tokens.
  const std::optional<LanguageModelError> error =
      model.respond(ExplainPrompt::instructions(), ExplainPrompt::build(subject), 220,
                    [&text](const QString& soFar) { text = soFar; }, cancel);
  // Tested before the error, so a cancelled request reads as cancelled whatever the model
  // returned, and partial text is dropped.
  if (cancel.isCancelled()) return ExplainOutcome::fail(QStringLiteral("Cancelled."));
  if (error) return ExplainOutcome::fail(message(*error));
  return validated(text);
}

QString toolInput(const ExplainSubject& subject, AskBackend backend) {
  const QString request = ExplainPrompt::build(subject);
  if (backend == AskBackend::codex) return ExplainPrompt::instructions() + QStringLiteral("\n\n---\n\n") + request;
  return request;
}

// The instructions go into the arguments call for each backend; toolInput adds them to standard
// input for codex alone. Output is looked at only when the run reports no error.
ExplainOutcome explainWithTool(const ExplainSubject& subject, const ExplainRoute& route,
                               const QString& workingDirectory, AskRunner& runner, const CancelSignal& cancel) {
  const QStringList arguments =
      AskCommand::arguments(route.backend, ExplainPrompt::instructions(), workingDirectory, route.model);
  const AskRunResult result =
      runner.run(route.path, arguments, workingDirectory, toolInput(subject, route.backend), route.timeout, cancel);
  if (result.error) return ExplainOutcome::fail(AskErrorText::describe(*result.error));
  return validated(result.output);
}

}  // namespace ExplainService
