/*
 * A row is sought among those found, then among the numbers known to have none, and only then in
 * the snapshot's text. With no text, each lookup returns empty and leaves no trace.
 */
#include "views/ask/AskSnapshot.h"

namespace {

template <typename Key, typename Row, typename Lookup>
std::optional<Row> cachedRow(QHash<Key, Row>& found, QSet<Key>& missing, Key key, Lookup lookup) {
  if (const auto at = found.constFind(key); at != found.constEnd()) return *at;
  if (missing.contains(key)) return std::nullopt;
  std::optional<Row> row = lookup();
  if (row) found.insert(key, *row);
  else missing.insert(key);
  return row;
}

}  // namespace

std::optional<SnapshotLookup::ProcessRow> AskSnapshot::process(qint32 pid) const {
  if (!m_text) return std::nullopt;
  // Made at the first lookup: a copy taken before it makes rows of its own, one taken later shares
  // these.
  if (!m_rows) m_rows = std::make_shared<Rows>();
  return cachedRow(m_rows->processes, m_rows->noProcess, pid, [&] { return SnapshotLookup::process(pid, *m_text); });
}

std::optional<SnapshotLookup::PortRow> AskSnapshot::port(quint16 port) const {
  if (!m_text) return std::nullopt;
  if (!m_rows) m_rows = std::make_shared<Rows>();
  return cachedRow(m_rows->ports, m_rows->noPort, port, [&] { return SnapshotLookup::port(port, *m_text); });
}

std::optional<QDateTime> AskSnapshot::collectedAt() const {
  return m_text ? SnapshotLookup::collectedAt(*m_text) : std::nullopt;
}
