#pragma once

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "platform/KernelRoot.h"

namespace testsupport {

// The live kernel narrowed to a few processes: a folder of links to their /proc folders (and to
// /proc/stat for the boot time), so a scan reads those processes instead of the whole machine,
// however busy the machine is. Without <proc>/loadavg every scan lists the folder afresh.
class NarrowedProc {
 public:
  NarrowedProc() {
    m_ok = m_dir.isValid() && QFile::link(QStringLiteral("/proc/stat"), m_dir.filePath(QStringLiteral("stat")));
  }
  bool ok() const { return m_ok; }
  KernelRoot root() const { return {m_dir.path(), QStringLiteral("/sys"), true}; }

  // Links exactly these processes.
  void follow(const QSet<qint32>& pids) {
    QDir folder(m_dir.path());
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      if (name != QLatin1String("stat") && !pids.contains(name.toInt())) folder.remove(name);
    for (qint32 pid : pids) QFile::link(QStringLiteral("/proc/%1").arg(pid), folder.filePath(QString::number(pid)));
  }

 private:
  QTemporaryDir m_dir;
  bool m_ok = false;
};

}  // namespace testsupport
