/*
 * Sends a question to the on-device model and gives back an error, or nothing on success.
 * OnDeviceAnswerer hands its model to AppleModel::stream, which checks the status, has LocalPrompt
 * fit the request to the context size and gives the model onText to call with the answer.
 * LocalSelection::resolve turns a status other than available into a title and detail to show.
 */
#include "services/OnDeviceModels.h"

#include "platform/CancelSignal.h"
#include "services/AskPrompt.h"
#include "services/LocalPrompt.h"

namespace AppleModel {

namespace {
// Stands in when the model does not report a context size.
constexpr int kDefaultContextTokens = 4096;
constexpr int kMaximumResponseTokens = 700;
}  // namespace

AppleModelStatus status() { return systemLanguageModel()->status(); }

// An empty text goes with an available model, and with a value outside the enumerators.
QString unavailableDetail(AppleModelStatus status) {
  switch (status) {
    case AppleModelStatus::available: return {};
    case AppleModelStatus::unsupportedSystem:
      return QStringLiteral("Linux has no on-device language model, so this choice cannot answer.");
    case AppleModelStatus::unsupportedDevice:
      return QStringLiteral("This computer cannot run the on-device model: its hardware is not supported.");
    case AppleModelStatus::appleIntelligenceOff:
      return QStringLiteral("The on-device model is turned off. Turn it on in your desktop's settings.");
    case AppleModelStatus::modelNotReady:
      return QStringLiteral("The on-device model is not ready yet \u2014 it may still be downloading. Try again "
                            "later.");
  }
  return {};
}

std::optional<AskError> stream(LanguageModel& model, const QString& snapshot, const QList<ChatMessage>& history,
                               const QString& question, const std::function<void(const QString&)>& onText,
                               const CancelSignal& cancel) {
  const AppleModelStatus current = model.status();
  if (current != AppleModelStatus::available) return OnDeviceError::unavailable(unavailableDetail(current));
  int context = model.contextSize().value_or(kDefaultContextTokens);
  bool retryAllowed = true;
  // Runs at most twice: a context overflow allows one retry with a smaller request, while another
  // kind of error, a second overflow or a cancelled call ends the loop with that error.
  for (;;) {
    const LocalPrompt::Composed request = LocalPrompt::compose(snapshot, history, question, context);
    const std::optional<LanguageModelError> error =
        model.respond(AskPrompt::system(), request.text, kMaximumResponseTokens, onText, cancel);
    if (!error) return std::nullopt;
    if (error->kind != LanguageModelError::Kind::exceededContextWindowSize || !retryAllowed || cancel.isCancelled())
      return *error;
    retryAllowed = false;
    // Halves the part above 1250 tokens, from which LocalPrompt::budget is computed: 4096 becomes
    // 2673, and the budget drops from 7115 to 3557 characters.
    context = (context + 1250) / 2;
  }
}

}  // namespace AppleModel

namespace LocalSelection {

// The backend choice is not looked at; the status alone decides, and an empty result means the
// model can be used.
std::optional<Unavailable> resolve(AskBackendChoice, AppleModelStatus apple) {
  if (apple == AppleModelStatus::available) return std::nullopt;
  return Unavailable{QStringLiteral("The on-device model is not available"), AppleModel::unavailableDetail(apple)};
}

}  // namespace LocalSelection

// The model must not be null, since answer dereferences it. Shared ownership keeps it alive as
// long as the answerer.
OnDeviceAnswerer::OnDeviceAnswerer(std::shared_ptr<LanguageModel> model) : m_model(std::move(model)) {}

std::optional<AskError> OnDeviceAnswerer::answer(LocalEngine, const QString& snapshot,
                                                 const QList<ChatMessage>& history, const QString& question,
                                                 const std::function<void(const QString&)>& onText,
                                                 const CancelSignal& cancel) {
  return AppleModel::stream(*m_model, snapshot, history, question, onText, cancel);
}
