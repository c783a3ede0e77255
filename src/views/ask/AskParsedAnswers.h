#pragma once

#include <QList>
#include <QString>

#include "models/AskBlock.h"

// Parsed answers by their text: a transcript rebuilt for a new turn or a refresh of the window
// does not parse its answers again. GUI thread only.
namespace AskParsedAnswers {

QList<AskBlock> blocks(const QString& answer);

}  // namespace AskParsedAnswers
