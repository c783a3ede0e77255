#pragma once

#include <QDir>
#include <QFile>
#include <QList>

#include <functional>

// The pids of /proc whose stat fields after the name (state, parent, group, ...) satisfy KEEP; the name may hold
// spaces and parentheses. Shared by tests and benchmarks.
inline QList<qint64> processesWhere(const std::function<bool(qint64 pid, const QList<QByteArray>& fields)>& keep) {
  QList<qint64> out;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    if (keep(pid, line.mid(line.lastIndexOf(')') + 2).split(' '))) out.append(pid);
  }
  return out;
}

// The pids of the processes of a process group that still run (a zombie waiting for its reaper runs nothing and
// is left out).
inline QList<qint64> runningGroupMembers(qint64 group) {
  return processesWhere([group](qint64, const QList<QByteArray>& fields) {
    return fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group;
  });
}
