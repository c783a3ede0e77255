#include "views/ask/AskSnapshot.h"

std::optional<SnapshotLookup::ProcessRow> AskSnapshot::process(qint32 pid) const {
  if (!m_text) return std::nullopt;
  if (!m_rows) m_rows = std::make_shared<Rows>();
  auto found = m_rows->processes.constFind(pid);
  if (found == m_rows->processes.constEnd()) found = m_rows->processes.insert(pid, SnapshotLookup::process(pid, *m_text));
  return *found;
}

std::optional<SnapshotLookup::PortRow> AskSnapshot::port(quint16 port) const {
  if (!m_text) return std::nullopt;
  if (!m_rows) m_rows = std::make_shared<Rows>();
  auto found = m_rows->ports.constFind(port);
  if (found == m_rows->ports.constEnd()) found = m_rows->ports.insert(port, SnapshotLookup::port(port, *m_text));
  return *found;
}

std::optional<QDateTime> AskSnapshot::collectedAt() const {
  return m_text ? SnapshotLookup::collectedAt(*m_text) : std::nullopt;
}
