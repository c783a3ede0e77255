#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Where the kernel's process, socket and load information is read: the live /proc and /sys,
// or a canned tree in tests. A canned tree also stands in for what only the live kernel
// answers: sockets come from <proc>/net/* instead of netlink, the clock from <proc>/uptime.
struct KernelRoot {
  QString proc = QStringLiteral("/proc");
  QString sys = QStringLiteral("/sys");
  bool live = true;

  // <folder>/proc and <folder>/sys, read as a canned tree.
  static KernelRoot canned(const QString& folder);

  // <proc>/<relative>, or <sys>/<relative>, encoded for the file system.
  QByteArray procPath(const QByteArray& relative) const;
  QByteArray sysPath(const QByteArray& relative) const;

  // The whole of a (small, size-less) kernel file, or its first `maxBytes` when that is not
  // negative; absent when it cannot be read.
  static std::optional<QByteArray> readFile(const QByteArray& path, qsizetype maxBytes = -1);
  std::optional<QByteArray> readProc(const QByteArray& relative) const { return readFile(procPath(relative)); }

  // Seconds since boot, the clock that process start times count from.
  double uptime() const;
};
