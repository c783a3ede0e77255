/*
 * Keeps lines in one process-wide list behind a mutex; notices() returns a copy, and repeated
 * lines are kept.
 */
#include "platform/SettingsResets.h"

#include <mutex>

namespace SettingsResets {

namespace {

std::mutex mutex;
QStringList& recorded() {
  static QStringList lines;
  return lines;
}

}  // namespace

QStringList notices() {
  std::lock_guard lock(mutex);
  return recorded();
}

void record(const QString& notice) {
  std::lock_guard lock(mutex);
  recorded().append(notice);
}

}  // namespace SettingsResets
