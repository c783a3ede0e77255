/*
 * Hashes a script over the same four fields its equality compares, and supplies the fixed
 * inline-code text.
 */
#include "models/ScriptInfo.h"

#include <QHashFunctions>

size_t qHash(const ScriptInfo& script, size_t seed) {
  return qHashMulti(seed, int(script.kind), script.interpreter, script.path, script.signature);
}

QString inlineCodeReason() {
  return QStringLiteral("Inline code: given on the command line, no file holds it, so nothing can vouch for it.");
}
