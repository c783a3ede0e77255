#pragma once

#include <QString>
#include <optional>

// Saving a chat as a Markdown file the user picks.
namespace ChatExport {

// The file name offered for a chat: its title without "…", with "/", ":" and "\" turned into
// "-" and control characters dropped, trimmed, "Chat" when nothing is left; then ".md".
QString suggestedFileName(const QString& title);

// Writes the text as UTF-8 in one step (the old file stays whole when it fails); the failure's
// description, or none.
std::optional<QString> write(const QString& path, const QString& markdown);

// The message shown when a chat's transcript cannot be read.
QString unreadableMessage(const QString& title);

}  // namespace ChatExport
