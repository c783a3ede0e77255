/*
 * Looks up process and port rows in an optional snapshot text. The first look-up parses the text
 * into two tables keyed by number, kept in m_rows for later ones; without a text, look-ups give
 * none and parse nothing.
 */
#include "models/AskSnapshot.h"

const AskSnapshot::Rows& AskSnapshot::rows() const {
  if (!m_rows) {
    m_rows = std::make_shared<Rows>();
    if (m_text) {
      // The first row of a number is the one a look-up finds.
      for (const SnapshotLookup::ProcessRow& row : SnapshotLookup::processes(*m_text))
        if (!m_rows->processes.contains(row.pid)) m_rows->processes.insert(row.pid, row);
      for (const SnapshotLookup::PortRow& row : SnapshotLookup::ports(*m_text))
        if (!m_rows->ports.contains(row.port)) m_rows->ports.insert(row.port, row);
    }
  }
  return *m_rows;
}

std::optional<SnapshotLookup::ProcessRow> AskSnapshot::process(qint32 pid) const {
  if (!m_text) return std::nullopt;
  const auto found = rows().processes.constFind(pid);
  // The second rows() call returns the same tables, so both iterators belong together.
  return found == rows().processes.constEnd() ? std::nullopt : std::optional(*found);
}

std::optional<SnapshotLookup::PortRow> AskSnapshot::port(quint16 port) const {
  if (!m_text) return std::nullopt;
  const auto found = rows().ports.constFind(port);
  return found == rows().ports.constEnd() ? std::nullopt : std::optional(*found);
}

// Reads the text directly, so asking for the time does not build the tables.
std::optional<QDateTime> AskSnapshot::collectedAt() const {
  return m_text ? SnapshotLookup::collectedAt(*m_text) : std::nullopt;
}
