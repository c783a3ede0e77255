/*
 * Hashes both fields that equality compares, so equal facts hash alike.
 */
#include "models/Evidence.h"

#include <QHashFunctions>

size_t qHash(const Evidence& evidence, size_t seed) { return qHashMulti(seed, evidence.label, evidence.value); }
