#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

#include "models/SnapshotLookup.h"

// The snapshot that went out with a question, with its process and port rows read at most once:
// a message's snapshot never changes, and the answer's live parts ask for the same rows after
// every refresh of the store. Copies share the rows read.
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
  // Every row of the snapshot, read at the first look-up: an answer may name a great many
  // numbers the snapshot has no row for, each of which would read it again.
  struct Rows {
    QHash<qint32, SnapshotLookup::ProcessRow> processes;
    QHash<quint16, SnapshotLookup::PortRow> ports;
  };
  const Rows& rows() const;

  std::optional<QString> m_text;
  mutable std::shared_ptr<Rows> m_rows;
};
