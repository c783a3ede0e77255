#include "services/AskCommand.h"

#include "models/ChatMessage.h"
#include "models/Transcript.h"
#include "platform/HomeFolder.h"

namespace AskCommand {

namespace {
const QString kHomebrewFolder = QStringLiteral("/home/linuxbrew/.linuxbrew/bin");
}

QStringList searchDirectories(const QString& home) {
  return {
      kHomebrewFolder,
      QStringLiteral("/usr/local/bin"),
      home + QStringLiteral("/.local/bin"),
      home + QStringLiteral("/.claude/local"),
      home + QStringLiteral("/.bun/bin"),
      home + QStringLiteral("/.volta/bin"),
  };
}

QStringList searchDirectories() { return searchDirectories(realHomeDirectory()); }

QStringList arguments(AskBackend backend, const QString& systemPrompt, const QString& workingDirectory,
                      const std::optional<QString>& model) {
  QStringList modelArguments;
  if (model) {
    const QString trimmed = model->trimmed();
    if (!trimmed.isEmpty()) modelArguments << QStringLiteral("--model") << trimmed;
  }
  switch (backend) {
    case AskBackend::claude:
      return QStringList{QStringLiteral("--print"),
                         QStringLiteral("--tools"),
                         QString(),
                         QStringLiteral("--restricted"),
                         QStringLiteral("--strict-mcp-config"),
                         QStringLiteral("--permission-prompts"),
                         QStringLiteral("none"),
                         QStringLiteral("--output-format"),
                         QStringLiteral("text"),
                         QStringLiteral("--system-prompt"),
                         systemPrompt} +
             modelArguments;
    case AskBackend::codex:
      return QStringList{QStringLiteral("exec"),
                         QStringLiteral("--sandbox"),
                         QStringLiteral("read-only"),
                         QStringLiteral("--skip-git-repo-check"),
                         QStringLiteral("--ignore-user-config"),
                         QStringLiteral("--ignore-rules"),
                         QStringLiteral("--ephemeral"),
                         QStringLiteral("--color"),
                         QStringLiteral("never"),
                         QStringLiteral("-C"),
                         workingDirectory} +
             modelArguments + QStringList{QStringLiteral("-")};
  }
  return {};
}

QString partSeparator() { return QStringLiteral("\n\n---\n\n"); }

QString composeRendered(const QString& snapshot, const QString& renderedHistory, const QString& question) {
  QStringList parts{snapshot};
  if (!renderedHistory.isEmpty())
    parts << QStringLiteral("EARLIER IN THIS CONVERSATION\n") + renderedHistory;
  parts << QStringLiteral("QUESTION\n") + question;
  return parts.join(partSeparator());
}

QString compose(const QString& snapshot, const QList<ChatMessage>& history, const QString& question) {
  return composeRendered(snapshot, history.isEmpty() ? QString() : Transcript::render(history), question);
}

QStringList fixedPathFolders() {
  return {kHomebrewFolder,         QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"),
          QStringLiteral("/bin"), QStringLiteral("/usr/sbin"),      QStringLiteral("/sbin")};
}

QString childPath(const QString& toolFolder, const std::optional<QString>& applicationPath,
                  const QStringList& fixedFolders) {
  QStringList entries;
  if (toolFolder.startsWith(QLatin1Char('/'))) entries << toolFolder;
  if (applicationPath)
    for (const QString& entry : applicationPath->split(QLatin1Char(':')))
      if (entry.startsWith(QLatin1Char('/'))) entries << entry;
  entries << fixedFolders;
  return entries.join(QLatin1Char(':'));
}

}  // namespace AskCommand
