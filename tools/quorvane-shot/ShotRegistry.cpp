/*
 * Keeps the registered views in one list, which add() grows and both all() and find() read.
 */
#include "ShotRegistry.h"

#include <algorithm>

namespace {

// A function-local static is built on first use, so registrations from other files' static
// initialisers find the list ready.
QList<ShotView>& views() {
  static QList<ShotView> list;
  return list;
}

}  // namespace

bool ShotRegistry::add(ShotView view) {
  views().append(std::move(view));
  return true;
}

QList<ShotView> ShotRegistry::all() {
  QList<ShotView> sorted = views();
  std::sort(sorted.begin(), sorted.end(), [](const ShotView& a, const ShotView& b) { return a.name < b.name; });
  return sorted;
}

const ShotView* ShotRegistry::find(const QString& name) {
  for (const ShotView& view : views()) {
    if (view.name == name) return &view;
  }
  return nullptr;
}
