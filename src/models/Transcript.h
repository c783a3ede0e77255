#pragma once

#include <QList>
#include <QString>

#include "models/ChatMessage.h"

// The earlier turns of a chat as they go to a back-end with the next question.
namespace Transcript {

// The last `turns` turns, failures skipped, walking back from the newest while the texts fit
// `characters` (user-perceived characters); the newest kept turn is always included.
QList<ChatMessage> trimmed(const QList<ChatMessage>& messages, int turns, int characters);
// "User: …" and "Assistant: …" paragraphs separated by one empty line.
QString render(const QList<ChatMessage>& messages);

}  // namespace Transcript
