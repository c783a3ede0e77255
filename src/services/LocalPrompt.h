#pragma once

#include <QList>
#include <QString>

struct ChatMessage;

// The on-device request, cut to fit the model's context.
namespace LocalPrompt {

struct Composed {
  QString text;
  bool shortened = false;  // something was left out
};

struct Fitted {
  QString text;
  bool cut = false;  // the text was longer than the limit
};

// The character budget for a context of the given size in tokens; never below 1000.
int budget(int contextTokens);

// The request for a context of the given size: the question cut to a quarter of the budget,
// the earlier turns that fit a fifth, the snapshot fitted to the rest, and a note when
// anything was left out.
Composed compose(const QString& snapshot, const QList<ChatMessage>& history, const QString& question,
                 int contextTokens);

// The snapshot cut to the limit (in user-perceived characters; may be zero or negative): rows
// come off the largest block from the bottom up, each cut block says how many rows it lost,
// and a text still too long is cut off hard.
Fitted fit(const QString& snapshot, qsizetype limit);

}  // namespace LocalPrompt
