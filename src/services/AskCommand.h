#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/AskBackend.h"

struct ChatMessage;

// What a command-line tool is given: the folders it is looked for in, its argument list,
// its standard input and the PATH it runs with. Pure functions, any thread.
namespace AskCommand {

// The fixed folders a tool is looked for in, in order, under the given home folder.
QStringList searchDirectories(const QString& home);
// The same under the real user's home folder.
QStringList searchDirectories();

// The tool's argument list. The model counts when present and not blank once trimmed.
QStringList arguments(AskBackend backend, const QString& systemPrompt, const QString& workingDirectory,
                      const std::optional<QString>& model);

// The separator between the parts of a request: a line feed, an empty line, "---", an empty line.
QString partSeparator();

// The request for the tool's standard input: the snapshot, the earlier turns when there are any,
// and the question, joined by the part separator.
QString compose(const QString& snapshot, const QList<ChatMessage>& history, const QString& question);
// The same from turns already rendered as a transcript (empty: no earlier turns).
QString composeRendered(const QString& snapshot, const QString& renderedHistory, const QString& question);

// The folders every tool's child gets on its PATH after the application's own entries.
QStringList fixedPathFolders();

// The PATH of a tool's child: the tool's own folder first (so a tool installed through npm finds
// its node), then the application's absolute PATH entries (an empty entry or "." would search
// the current folder), then the given fixed folders. An absent PATH contributes nothing.
QString childPath(const QString& toolFolder, const std::optional<QString>& applicationPath,
                  const QStringList& fixedFolders);

}  // namespace AskCommand
