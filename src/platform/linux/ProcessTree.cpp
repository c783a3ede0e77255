/*
 * Finds the processes below a root by walking the kernel's children lists breadth first, and ends
 * them by stopping them all before the kill. No state is kept between calls: each pass of the kill
 * repeats the walk, because processes may fork or end meanwhile. The root itself is not signalled.
 */
#include "platform/linux/ProcessTree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace ProcessTree {

namespace {

QByteArray readSmall(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  return file.read(65536);
}

// A child is listed under the thread that created it, so every thread's file is read; a process
// already gone yields no children.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QByteArray text = readSmall(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
    for (const QByteArray& item : text.split(' ')) {
      bool ok = false;
      const int child = item.trimmed().toInt(&ok);
      if (ok && child > 0) children.push_back(pid_t(child));
    }
  }
  return children;
}

// The command name may itself hold spaces and parentheses, so the state letter is sought two
// places after the last ")": in "7 (a) b) Z 1" that is index 9. A stat that cannot be read counts
// as ended.
bool isZombie(pid_t pid) {
  const QByteArray stat = readSmall(QStringLiteral("/proc/%1/stat").arg(pid));
  const qsizetype close = stat.lastIndexOf(')');
  return close < 0 || close + 2 >= stat.size() || stat.at(close + 2) == 'Z' || stat.at(close + 2) == 'X';
}

}  // namespace

std::vector<pid_t> livingDescendants(pid_t root) {
  std::vector<pid_t> all = childrenOf(root);
  // The list grows while it is walked, so it is indexed: push_back may invalidate iterators.
  for (std::size_t i = 0; i < all.size() && all.size() < 65536; ++i) {
    const std::vector<pid_t> below = childrenOf(all[i]);
    for (const pid_t pid : below)
      if (std::find(all.begin(), all.end(), pid) == all.end()) all.push_back(pid);
  }
  std::vector<pid_t> living;
  for (const pid_t pid : all)
    if (!isZombie(pid)) living.push_back(pid);
  return living;
}

bool killDescendants(pid_t root, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Stopped first, so none can fork or be ended before its children are found: a child whose
  // parent ends goes to the nearest subreaper, which may be none of this tree's.
  std::vector<pid_t> stopped;
  // A child forked before its parent's stop took hold shows up in the next pass.
  for (;;) {
    bool added = false;
    for (const pid_t pid : livingDescendants(root)) {
      if (std::find(stopped.begin(), stopped.end(), pid) != stopped.end()) continue;
      ::kill(pid, SIGSTOP);
      stopped.push_back(pid);
      added = true;
    }
    if (!added || std::chrono::steady_clock::now() >= end) break;
  }
  for (const pid_t pid : stopped) {
    ::kill(pid, SIGKILL);
    ::kill(pid, SIGCONT);
  }
  for (;;) {
    const std::vector<pid_t> living = livingDescendants(root);
    if (living.empty()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    for (const pid_t pid : living) {
      ::kill(pid, SIGKILL);
      ::kill(pid, SIGCONT);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace ProcessTree
