#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "models/CPUSnapshot.h"
#include "models/DiskSnapshot.h"
#include "models/Finding.h"
#include "models/LaunchItem.h"
#include "models/MemorySnapshot.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"
#include "models/SnapshotSections.h"

// The plain-text picture of this machine that goes out with a question. Its lines, titles,
// column headers and notes are read back by SnapshotLookup and cut by the on-device back-end.
namespace MachineSnapshot {

// Who runs the application: the home folder replaced by "~" in cells, the login name written "you".
struct Owner {
  QString home;
  QString loginName;

  // The real user of this process.
  static Owner current();
};

// "2025-03-14T09:26:53Z": ISO 8601 in UTC, whole seconds.
QString timestamp(const QDateTime& moment);

QString build(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports, const QList<Finding>& findings,
              const CPUSnapshot& cpu, const MemorySnapshot& memory, const DiskSnapshot& disk, const QDateTime& now,
              const SnapshotSections& sections, const QList<LaunchItem>& launchItems);
QString build(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports, const QList<Finding>& findings,
              const CPUSnapshot& cpu, const MemorySnapshot& memory, const DiskSnapshot& disk, const QDateTime& now,
              const SnapshotSections& sections, const QList<LaunchItem>& launchItems, const Owner& owner);

// One free-text cell: a leading home folder as "~", no control or line-break characters, no "|",
// no "[[" or "]]", at most 200 characters and "…".
QString cell(const QString& text);
QString cell(const QString& text, const QString& home);

}  // namespace MachineSnapshot
