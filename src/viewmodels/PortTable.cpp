/*
 * Turns one scan's sockets into sorted port rows, and reuses the previous table or its rows where
 * they are equal. Owners are gathered first because the reuse test compares them. Rows are then
 * made pid by pid, sorted by id and followed by the hidden ones.
 */
#include "viewmodels/PortTable.h"

#include "services/ProcessScanner.h"

#include <algorithm>
#include <utility>
#include <vector>

std::shared_ptr<const PortTable> PortTable::of(const QList<ProcessEntry>& processes,
                                               QHash<qint32, QList<SocketInfo>> sockets,
                                               const std::shared_ptr<const PortTable>& previous,
                                               QList<HiddenSocket> hidden) {
  QHash<qint32, Owner> owners;
  owners.reserve(sockets.size());
  for (const ProcessEntry& entry : processes)
    if (sockets.contains(entry.pid) && !owners.contains(entry.pid))
      owners.insert(entry.pid, Owner{entry.name, entry.uid, entry.user});
  if (previous && previous->owners == owners && previous->sockets == sockets && previous->hidden == hidden)
    return previous;

  auto table = std::make_shared<PortTable>();
  qsizetype count = 0;
  for (const QList<SocketInfo>& held : std::as_const(sockets)) count += held.size();
  QList<PortEntry> rows;
  rows.reserve(count);
  QStringList ids;
  ids.reserve(count);
  for (auto it = sockets.cbegin(); it != sockets.cend(); ++it) {
    const auto owner = owners.constFind(it.key());
    // Sockets of a pid missing from the process list give no rows.
    if (owner == owners.cend()) continue;
    // Only the fields Owner compares are filled, so a change elsewhere in the process cannot make
    // reused rows stale.
    ProcessEntry process;
    process.pid = it.key();
    process.name = owner->name;
    process.uid = owner->uid;
    process.user = owner->user;
    rows.append(PortEntry::rows(process, it.value(), &ids));
  }
  // Hash order is arbitrary, hence the sort. It moves ids with their indexes, not whole rows: ids
  // "b", "a" become ("a", 1), ("b", 0), so row 1 comes first.
  std::vector<std::pair<QString, qsizetype>> keyed;
  keyed.reserve(rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) keyed.emplace_back(ids[i], i);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  table->rows.reserve(rows.size());
  for (const auto& k : keyed) table->rows.append(rows[k.second]);
  table->rows.append(ProcessScanner::hiddenRows(hidden));
  // The last rows stay shared where nothing changed, so comparing them later is cheap.
  if (previous && previous->rows == table->rows) table->rows = previous->rows;
  table->sockets = std::move(sockets);
  table->owners = std::move(owners);
  table->hidden = std::move(hidden);
  return table;
}
