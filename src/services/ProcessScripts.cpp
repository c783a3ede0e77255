#include "services/ProcessScripts.h"

#include <QMutexLocker>

#include "platform/CodeSignatureReader.h"
#include "platform/ScriptFile.h"
#include "services/ScriptArguments.h"

namespace {

constexpr qsizetype kVerdictLimit = 4096;

// Only a package's interpreter is judged by its script: any other image is judged as itself.
bool interpreterImage(const ProcessEntry& process) {
  return process.pid > 0 && process.path && ScriptArguments::isInterpreter(*process.path);
}

// What a process that nothing vouches for runs from a root its own user set up.
SignatureInfo userMadeRoot() { return SignatureInfo::unknown(); }

}  // namespace

ProcessScripts& ProcessScripts::shared() {
  // Never destroyed: a refresh on a pool may still use it while the program exits.
  static auto* scripts = new ProcessScripts;
  return *scripts;
}

SignatureInfo ProcessScripts::verdictOf(const Verdict& key, const QString& path, const QString& rootFolder,
                                        bool sameRoot) {
  {
    QMutexLocker lock(&m_lock);
    const auto it = m_verdicts.constFind(key);
    if (it != m_verdicts.cend()) return *it;
  }
  CodeSignatureReader::Roots roots;
  if (!sameRoot) {
    // A container set up by root is judged by its own packages, as its programs are.
    roots.packages = rootFolder + QStringLiteral("/var/lib/dpkg");
    roots.files = rootFolder;
    roots.apt = rootFolder;
  }
  const SignatureInfo verdict = CodeSignatureReader::read(path, roots, key.file);
  // A root's verdict is kept for its own files only: another root's file is another key.
  if (sameRoot) {
    QMutexLocker lock(&m_lock);
    if (m_verdicts.size() >= kVerdictLimit) m_verdicts.clear();
    m_verdicts.insert(key, verdict);
  }
  return verdict;
}

ScriptRef ProcessScripts::read(const ProcessEntry& process) { return readOnce(process).value_or(ScriptRef()); }

std::optional<ScriptRef> ProcessScripts::readOnce(const ProcessEntry& process) {
  if (!interpreterImage(process)) return ScriptRef();
  const std::optional<QStringList> argv = ScriptFile::arguments(process.pid, m_root);
  if (!argv) return ScriptRef();
  if (argv->isEmpty()) return std::nullopt;
  const ScriptArguments::Reading reading = ScriptArguments::read(*argv, *process.path);
  ScriptInfo script;
  script.interpreter = *process.path;
  switch (reading.kind) {
    case ScriptArguments::Reading::Kind::none: return ScriptRef();
    case ScriptArguments::Reading::Kind::inlineCode:
      script.kind = ScriptInfo::Kind::inlineCode;
      script.path = reading.word;
      script.signature.kind = SigningKind::unsigned_;
      return ScriptRef(std::move(script));
    case ScriptArguments::Reading::Kind::file: break;
  }
  const ScriptFile::Place place = ScriptFile::placeOf(process.pid, m_root);
  const std::optional<ScriptFile::Found> found =
      place.readable ? ScriptFile::find(process.pid, reading.word, place, m_root) : std::nullopt;
  if (!found) {
    // Gone, out of its root, or not ours to look into: judged by its name alone, and unknown.
    if (!reading.word.startsWith(QLatin1Char('/'))) return ScriptRef();
    script.path = reading.word;
    return ScriptRef(std::move(script));
  }
  script.path = found->path;
  if (!found->regular) return ScriptRef();  // a FIFO, a device, a folder: no script file
  if (!place.ownUserNamespace) {
    // Its root, its files and its package database are its user's choice.
    script.signature = userMadeRoot();
    return ScriptRef(std::move(script));
  }
  const Verdict key{found->identity, place.rootDevice, place.rootInode, place.mountNamespace};
  script.signature = verdictOf(key, found->path, found->rootFolder, place.sameRoot);
  return ScriptRef(std::move(script));
}

void ProcessScripts::attach(QList<ProcessEntry>& processes, bool deferNew) {
  // Asked at every refresh of every process: one lock for the known ones, the new ones read
  // outside it, and the cache pruned only when a process it knows is gone.
  QList<qsizetype> unread;
  qsizetype interpreters = 0;
  {
    QMutexLocker lock(&m_lock);
    for (qsizetype i = 0; i < processes.size(); ++i) {
      ProcessEntry& process = processes[i];
      if (!interpreterImage(process)) continue;
      ++interpreters;
      const ProcessIdentity id = process.identity();
      const auto it = m_read.constFind(id);
      if (it != m_read.cend()) {
        process.script = *it;
      } else if (deferNew && !m_waiting.contains(id)) {
        m_waiting.insert(id);
      } else {
        unread.append(i);
      }
    }
  }
  QList<std::pair<ProcessIdentity, ScriptRef>> read;
  read.reserve(unread.size());
  for (const qsizetype i : std::as_const(unread)) {
    ProcessEntry& process = processes[i];
    const std::optional<ScriptRef> script = readOnce(process);
    process.script = script.value_or(ScriptRef());
    if (script) read.append({process.identity(), *script});
  }
  QMutexLocker lock(&m_lock);
  for (const auto& [id, script] : std::as_const(read)) {
    m_waiting.remove(id);
    m_read.insert(id, script);
  }
  // Processes that are gone are never asked about again (a pid taken again is another process).
  if (m_read.size() + m_waiting.size() <= interpreters) return;
  QSet<ProcessIdentity> listed;
  listed.reserve(interpreters);
  for (const ProcessEntry& process : std::as_const(processes))
    if (interpreterImage(process)) listed.insert(process.identity());
  m_read.removeIf([&listed](const auto& it) { return !listed.contains(it.key()); });
  m_waiting.removeIf([&listed](const ProcessIdentity& id) { return !listed.contains(id); });
}
