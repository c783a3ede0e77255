#pragma once

#include "models/PortEntry.h"

class ProcessListViewModel;

// The two moves of the main window that chips, cards and rows of an answer make.
namespace AskNavigation {

// The Processes view with `pid` selected; the search and the process filters are cleared when
// they hide it.
void reveal(qint32 pid, ProcessListViewModel& store);
// The Ports view with `row` selected; the port filter is widened, then the search cleared, when
// they hide it.
void show(const PortEntry& row, ProcessListViewModel& store);

}  // namespace AskNavigation
