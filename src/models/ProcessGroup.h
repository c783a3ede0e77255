#pragma once

#include <QList>
#include <QString>

#include "models/ProcessEntry.h"

// A folded set of process rows with its shown title, the member standing for it and a summary
// row that is shown and sorted like a process row.
struct ProcessGroup {
  QString key;
  QString title;
  QList<ProcessEntry> members;  // never empty, in the caller's order
  ProcessEntry representative;
  ProcessEntry aggregate;
  bool isMixedSignature = false;

  // Callers build groups from non-empty buckets only.
  ProcessGroup(const QString& key, const QList<ProcessEntry>& members);

  QString id() const { return key; }

  // "app:org.example.Editor" gives the id, "folder:/opt/editor" gives "editor",
  // "bundle:/A/Example.app" gives "Example"; "name:systemd" gives "systemd". The store titles an
  // application by its desktop entry instead where it has one.
  static QString titleForKey(const QString& key);

  bool operator==(const ProcessGroup&) const = default;
};
