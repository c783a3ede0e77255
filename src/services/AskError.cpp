#include "services/AskError.h"

QString OnDeviceError::text() const {
  switch (kind) {
    case Kind::unavailable: return message;
    case Kind::emptyAnswer: return QStringLiteral("The on-device model returned nothing.");
  }
  return message;
}

namespace AskErrorText {

namespace {

QString describeRun(const AskRunnerError& error) {
  using Kind = AskRunnerError::Kind;
  switch (error.kind) {
    case Kind::launchFailed: return QStringLiteral("Could not start the CLI: ") + error.message;
    case Kind::failed: {
      const QString detail = error.detail();
      const QString folded = detail.toCaseFolded();
      if (folded.contains(QLatin1String("login")) || folded.contains(QLatin1String("auth")))
        return QStringLiteral(
                   "The CLI is installed but not logged in. Run it once in Terminal and sign in, then try again. (") +
               detail + QLatin1Char(')');
      return QStringLiteral("The CLI failed: ") + detail;
    }
    case Kind::timedOut:
      return QStringLiteral("No answer within the response timeout. It can be raised in Settings \u203A Ask & AI.");
    case Kind::cancelled: return QStringLiteral("Stopped.");
    case Kind::emptyOutput: return QStringLiteral("The CLI returned nothing.");
    case Kind::outputTooLong: return QStringLiteral("The answer was longer than 4 MB.");
  }
  return {};
}

}  // namespace

QString describe(const AskError& error) {
  if (const auto* run = std::get_if<AskRunnerError>(&error)) return describeRun(*run);
  if (const auto* local = std::get_if<OnDeviceError>(&error)) return local->text();
  return std::get<LanguageModelError>(error).description;
}

}  // namespace AskErrorText
