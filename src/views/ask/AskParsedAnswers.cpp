#include "views/ask/AskParsedAnswers.h"

#include <QCache>

#include "models/AskMarkup.h"

QList<AskBlock> AskParsedAnswers::blocks(const QString& answer) {
  // Enough for the answers of a long transcript; an answer that streams in fills a few more.
  static QCache<QString, QList<AskBlock>> cache(256);
  if (const QList<AskBlock>* found = cache.object(answer)) return *found;
  auto* parsed = new QList<AskBlock>(AskMarkup::blocks(answer));
  const QList<AskBlock> result = *parsed;
  cache.insert(answer, parsed);
  return result;
}
