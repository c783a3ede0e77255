/*
 * Hashes both dates, so that records comparing equal hash alike.
 */
#include "models/FindingRecord.h"

#include <QHashFunctions>

size_t qHash(const FindingRecord& record, size_t seed) { return qHashMulti(seed, record.firstSeen, record.lastSeen); }
