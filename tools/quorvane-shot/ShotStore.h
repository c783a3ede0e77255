#pragma once

#include <QList>
#include <QObject>
#include <functional>

#include "models/ProcessEntry.h"

class ProcessListViewModel;

// Stores for the shots: one over a canned machine (the same picture every time) and one over
// this machine. Both keep their settings in a private folder and write no history; each has
// finished `refreshes` refreshes when it is returned. The owner deletes the store.
namespace ShotStore {

// extra processes join the canned ones; uid is the user the store runs as.
ProcessListViewModel* fixture(QObject* owner, int refreshes = 24, const QList<ProcessEntry>& extra = {},
                              quint32 uid = 1000);
// The same with extra processes asked for at every scan, so a shot can change them.
ProcessListViewModel* changingFixture(QObject* owner, int refreshes, std::function<QList<ProcessEntry>()> extra,
                                      quint32 uid = 1000);
ProcessListViewModel* live(QObject* owner, int refreshes = 2);
// Runs `times` refreshes of any store, then lets the signature batches land.
void refreshTimes(ProcessListViewModel& store, int times);

}  // namespace ShotStore
