#pragma once

#include <QString>

// Lengths and cuts of texts meant for people or models, in user-perceived characters.
namespace Graphemes {

qsizetype count(const QString& text);
// The first `limit` user-perceived characters (all of the text when it is shorter).
QString prefix(const QString& text, qsizetype limit);

}  // namespace Graphemes
