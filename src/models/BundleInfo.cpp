/*
 * Hashes the fields equality compares; the has_value() flags tell an absent text from an empty
 * one.
 */
#include "models/BundleInfo.h"

#include <QHashFunctions>

size_t qHash(const BundleInfo& b, size_t seed) {
  return qHashMulti(seed, b.path, b.identifier.value_or(QString()), b.identifier.has_value(),
                    b.name.value_or(QString()), b.name.has_value());
}
