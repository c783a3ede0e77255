#include "views/ask/AskNavigation.h"

#include <algorithm>

#include "viewmodels/ProcessListViewModel.h"

namespace {

bool showsProcess(const ProcessListViewModel& store, qint32 pid) {
  const QList<ProcessEntry> rows = store.visibleProcesses();
  return std::any_of(rows.begin(), rows.end(), [pid](const ProcessEntry& e) { return e.pid == pid; });
}

bool showsPort(const ProcessListViewModel& store, const QString& id) {
  const QList<PortEntry> rows = store.visiblePorts();
  return std::any_of(rows.begin(), rows.end(), [&id](const PortEntry& e) { return e.id() == id; });
}

}  // namespace

void AskNavigation::reveal(qint32 pid, ProcessListViewModel& store) {
  store.setMode(AppMode::processes);
  if (!showsProcess(store, pid)) {
    // All three together, whichever of them hid the process.
    store.setSearchText(QString());
    store.setOnlyMine(false);
    store.setOnlyListening(false);
  }
  store.setSelection(pid);
}

void AskNavigation::show(const PortEntry& row, ProcessListViewModel& store) {
  store.setMode(AppMode::ports);
  const QString id = row.id();
  if (!showsPort(store, id)) {
    store.setPortFilter(row.isListening ? PortFilter::listening : PortFilter::all);
    if (!showsPort(store, id)) store.setSearchText(QString());
  }
  store.setPortSelection(id);
}
