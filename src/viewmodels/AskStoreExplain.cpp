// The Explain route: which back-end the "What is this?" card asks, or why it cannot.
#include "viewmodels/AskStore.h"

// Decides where an Explain request goes: to the on-device model, to a command-line tool, or
// nowhere, with a message saying why. Once a tool is chosen and switched on for Explain, a problem
// with it gives a blocked route, never a silent change to the on-device model.
ExplainRoute AskStore::explainRoute() {
  const std::optional<AskBackend> tool = commandLineBackend(m_backendChoice);
  if (!m_useForExplain || !tool) return ExplainRoute::onDevice();
  const QString name = *tool == AskBackend::claude ? QStringLiteral("Claude") : QStringLiteral("Codex");
  // Tested before availability(), which also refuses administrators but would end up below as "was
  // not found".
  if (isAdministrator())
    return ExplainRoute::blocked(name +
                                 QStringLiteral(" isn't run in administrator mode. Relaunch normally to use it for "
                                                "Explain."));
  const AskAvailability resolved = availability();
  if (resolved.kind != AskAvailability::Kind::ready)
    return ExplainRoute::blocked(name + QStringLiteral(" was not found, so Explain is unavailable. See Settings › "
                                                       "Ask & AI."));
  if (!hasConsent()) {
    const QString vendor = *tool == AskBackend::claude ? QStringLiteral("Anthropic") : QStringLiteral("OpenAI");
    return ExplainRoute::blocked(QStringLiteral("Explain uses ") + name +
                                 QStringLiteral(". Ask one question in Ask first to allow sending to ") + vendor +
                                 QLatin1Char('.'));
  }
  return ExplainRoute::cli(resolved.backend, resolved.path, model(resolved.backend), m_timeout);
}

// The returned function holds its own copy of the service and not the store, so it can outlive it.
// The folder is prepared at each call; failure gives an empty path, and the error pointer may be
// null.
std::function<QString(QString*)> AskStore::explainWorkingFolder() const {
  return [prepare = m_services.workingFolder](QString* error) {
    if (!prepare) {
      if (error) *error = QStringLiteral("The tools' working folder is not available.");
      return QString();
    }
    const AskWorkFolder::Result folder = prepare();
    if (!folder.ok() && error) *error = folder.error;
    return folder.ok() ? folder.path : QString();
  };
}
