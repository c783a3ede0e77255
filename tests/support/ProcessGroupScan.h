#pragma once

#include <QDir>
#include <QFile>
#include <QList>

// The pids of the processes of a process group that still run, from /proc (a zombie waiting
// for its reaper runs nothing and is left out). Shared by tests and benchmarks.
inline QList<qint64> runningGroupMembers(qint64 group) {
  QList<qint64> members;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // After the name: state, parent, group.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group) members.append(pid);
  }
  return members;
}
