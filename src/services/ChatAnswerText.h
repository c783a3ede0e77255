#pragma once

#include <QString>
#include <optional>

// The answer texts the chat history derives: the plain text a chat is searched by, the text of
// an answer in the Markdown export, and the one-line preview of the latest answer.
namespace ChatAnswerText {

QString searchText(const QString& answer);
QString exportText(const QString& answer, const std::optional<QString>& snapshot);
QString preview(const QString& answer, int limit);

}  // namespace ChatAnswerText
