/*
 * Drives the main window through the store alone, in a fixed order: mode, filter, search and last
 * the selection, once what hid the row has been loosened.
 */
#include "views/ask/AskNavigation.h"

#include <algorithm>

#include "viewmodels/ProcessListViewModel.h"

namespace {

bool showsPort(const ProcessListViewModel& store, const QString& id) {
  const QList<PortEntry> rows = store.visiblePorts();
  return std::any_of(rows.begin(), rows.end(), [&id](const PortEntry& e) { return e.id() == id; });
}

}  // namespace

void AskNavigation::reveal(qint32 pid, ProcessListViewModel& store) { store.revealProcess(pid); }

void AskNavigation::show(const PortEntry& row, ProcessListViewModel& store) {
  store.setMode(AppMode::ports);
  const QString id = row.id();
  if (!showsPort(store, id)) {
    store.setPortFilter(row.isListening ? PortFilter::listening : PortFilter::all);
    // Checked again under the new filter, so a search that does not hide the row survives.
    if (!showsPort(store, id)) store.setSearchText(QString());
  }
  store.setPortSelection(id);
}
