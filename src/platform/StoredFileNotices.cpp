/*
 * Keeps distinct lines and one listener in a single state that a mutex guards; a repeated line
 * neither grows the list nor calls the listener.
 */
#include "platform/StoredFileNotices.h"

#include <mutex>

namespace StoredFileNotices {

namespace {

struct State {
  std::mutex mutex;
  QStringList lines;
  std::function<void()> listener;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

QStringList notices() {
  std::lock_guard lock(state().mutex);
  return state().lines;
}

void record(const QString& notice) {
  std::function<void()> listener;
  {
    std::lock_guard lock(state().mutex);
    if (state().lines.contains(notice)) return;
    state().lines.append(notice);
    listener = state().listener;
  }
  // Called after the lock is released: a listener that calls notices() would otherwise deadlock on
  // the non-recursive mutex.
  if (listener) listener();
}

void setListener(std::function<void()> listener) {
  std::lock_guard lock(state().mutex);
  state().listener = std::move(listener);
}

void clear() {
  std::lock_guard lock(state().mutex);
  state().lines.clear();
}

}  // namespace StoredFileNotices
