/*
 * Reads a yes/no search value by lowercasing it and looking it up in two fixed word lists.
 */
#include "models/SearchTerm.h"

std::optional<bool> SearchTerm::boolValue(const QString& text) {
  static const QStringList yes{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("y"),
                               QStringLiteral("1"), QStringLiteral("on")};
  static const QStringList no{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("n"),
                              QStringLiteral("0"), QStringLiteral("off")};
  const QString word = text.toLower();
  if (yes.contains(word)) return true;
  if (no.contains(word)) return false;
  // Any other text, the empty one included, gives none rather than false.
  return std::nullopt;
}
