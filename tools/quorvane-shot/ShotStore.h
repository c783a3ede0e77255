#pragma once

#include <QObject>

class ProcessListViewModel;

// Stores for the shots: one over a canned machine (the same picture every time) and one over
// this machine. Both keep their settings in a private folder and write no history; each has
// finished `refreshes` refreshes when it is returned. The owner deletes the store.
namespace ShotStore {

ProcessListViewModel* fixture(QObject* owner, int refreshes = 24, quint32 uid = 1000);
ProcessListViewModel* live(QObject* owner, int refreshes = 2);

}  // namespace ShotStore
