#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "models/SnapshotLookup.h"

// The snapshot that went out with a question, with its process and port rows looked up at most
// once each: a message's snapshot never changes, and the answer's live parts ask for the same
// rows after every refresh of the store. Copies share the looked-up rows.
class AskSnapshot {
 public:
  AskSnapshot() = default;
  AskSnapshot(std::nullopt_t) {}
  AskSnapshot(const QString& text) : m_text(text) {}
  AskSnapshot(std::optional<QString> text) : m_text(std::move(text)) {}

  const std::optional<QString>& text() const { return m_text; }
  explicit operator bool() const { return m_text.has_value(); }

  std::optional<SnapshotLookup::ProcessRow> process(qint32 pid) const;
  std::optional<SnapshotLookup::PortRow> port(quint16 port) const;
  std::optional<QDateTime> collectedAt() const;

 private:
  // Rows found, and the numbers the snapshot has no row for (an answer may name many of those).
  struct Rows {
    QHash<qint32, SnapshotLookup::ProcessRow> processes;
    QSet<qint32> noProcess;
    QHash<quint16, SnapshotLookup::PortRow> ports;
    QSet<quint16> noPort;
  };

  std::optional<QString> m_text;
  mutable std::shared_ptr<Rows> m_rows;
};
