/*
 * Folds each field of a launch job into one hash, so jobs equal under == also hash alike.
 */
#include "models/LaunchJobInfo.h"

#include <QHashFunctions>

size_t qHash(const LaunchJobInfo& job, size_t seed) {
  return qHashMulti(seed, job.label, job.plistPath, job.modified.value_or(QDateTime()), job.modified.has_value(),
                    job.script.value_or(QString()), job.scriptPackaged, job.programs, job.ownPrograms, job.datedBy);
}
