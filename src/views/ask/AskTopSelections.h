#pragma once

#include <QList>

#include "models/ProcessEntry.h"

class ProcessListViewModel;

// The busiest and the largest processes of the store's latest refresh, worked out once per
// refresh and shared by every top widget of every answer on screen.
namespace AskTopSelections {

const QList<ProcessEntry>& topCPU(ProcessListViewModel& store, int limit);
const QList<ProcessEntry>& topMemory(ProcessListViewModel& store, int limit);

}  // namespace AskTopSelections
