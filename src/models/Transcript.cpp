/*
 * Picks the recent messages that fit a budget, then renders them as labelled paragraphs.
 */
#include "models/Transcript.h"

#include <algorithm>

#include "models/Graphemes.h"

namespace Transcript {

QList<ChatMessage> trimmed(const QList<ChatMessage>& messages, int turns, int characters) {
  // Failures inside this window use up turns although they are skipped below.
  const qsizetype take = std::clamp<qsizetype>(turns, 0, messages.size());
  QList<ChatMessage> kept;
  qsizetype budget = characters;
  bool first = true;
  for (qsizetype i = messages.size() - 1; i >= messages.size() - take; --i) {
    const ChatMessage& message = messages[i];
    if (message.role == ChatMessage::Role::failure) continue;
    const qsizetype length = Graphemes::count(message.text);
    // Stopping, not skipping, leaves no gap. With a budget of 10 and a newest text of 12, that one
    // is kept and the budget falls to -2, so nothing older fits.
    if (!first && length > budget) break;
    first = false;
    budget -= length;
    kept.append(message);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

QString render(const QList<ChatMessage>& messages) {
  QStringList paragraphs;
  paragraphs.reserve(messages.size());
  for (const ChatMessage& message : messages) {
    const QString label = message.role == ChatMessage::Role::user ? QStringLiteral("User") : QStringLiteral("Assistant");
    paragraphs.append(label + QStringLiteral(": ") + message.text);
  }
  return paragraphs.join(QStringLiteral("\n\n"));
}

}  // namespace Transcript
