#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>

#include "models/ProcessEntry.h"
#include "models/ScriptInfo.h"
#include "platform/FileIdentity.h"
#include "platform/KernelRoot.h"

// The script each interpreter among the processes runs, and its package verdict: what the rules
// judge of a packaged interpreter in place of the interpreter. The window's refresh, the probe's
// findings and the detail all come here. A process is read once (pid and start time), and only
// when its image is an interpreter's; scripts' verdicts are kept by file and root. Safe from any
// thread.
class ProcessScripts {
 public:
  explicit ProcessScripts(KernelRoot root = {}) : m_root(std::move(root)) {}

  // Gives each process whose image is an interpreter what it runs. With `deferNew`, a process
  // seen for the first time waits for the next call: most short-lived ones are gone by then.
  void attach(QList<ProcessEntry>& processes, bool deferNew = false);
  // What one process runs, read now (the detail).
  ScriptRef read(const ProcessEntry& process);

  // The one of the program; the detail and the probe share it.
  static ProcessScripts& shared();

 private:
  // What one process runs; absent while its command line is not there to read yet (an exec that
  // has named its program but not yet laid out its arguments), so the next refresh asks again.
  std::optional<ScriptRef> readOnce(const ProcessEntry& process);
  struct Verdict {
    FileIdentity file;
    quint64 rootDevice = 0, rootInode = 0, mountNamespace = 0;
    bool operator==(const Verdict&) const = default;
  };
  friend size_t qHash(const Verdict& key, size_t seed) {
    return qHashMulti(seed, qHash(key.file), key.rootDevice, key.rootInode, key.mountNamespace);
  }
  SignatureInfo verdictOf(const Verdict& key, const QString& path, const QString& rootFolder, bool sameRoot);

  KernelRoot m_root;
  QMutex m_lock;
  QHash<ProcessIdentity, ScriptRef> m_read;  // an empty one: the process runs none
  QSet<ProcessIdentity> m_waiting;           // seen once, read at the next call
  QHash<Verdict, SignatureInfo> m_verdicts;
};
