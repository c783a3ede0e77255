/*
 * Holds the process-wide state behind the archive's writing: the size cap, a replaceable writer
 * and the first failure per directory. The cap is atomic; the other two are each guarded by their
 * own mutex. writeFile() reports a failure to its caller but does not record it, which takes a
 * separate call to recordFailure().
 */
#include "services/ChatWrites.h"

#include <QHash>
#include <atomic>
#include <mutex>

#include "platform/PrivateFiles.h"

namespace ChatWrites {

namespace {

std::atomic<qint64> cap{kMaxFileBytes};
std::mutex writerMutex;
Writer& writer() {
  static Writer current;
  return current;
}
std::mutex failuresMutex;
QHash<QString, QString>& failures() {
  static QHash<QString, QString> byDirectory;
  return byDirectory;
}

}  // namespace

qint64 maxFileBytes() { return cap.load(); }
void setMaxFileBytesForTests(qint64 bytes) { cap.store(bytes); }

QString droppedNote() {
  return QStringLiteral("This answer was dropped from the saved chat to keep its file under %1 MB.")
      .arg(maxFileBytes() >> 20);
}

std::optional<QString> firstFailure(const QString& directory) {
  std::lock_guard lock(failuresMutex);
  const auto found = failures().constFind(directory);
  if (found == failures().constEnd()) return std::nullopt;
  return *found;
}

void recordFailure(const QString& directory, const QString& failure) {
  std::lock_guard lock(failuresMutex);
  if (!failures().contains(directory)) failures().insert(directory, failure);
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error, int* errorNumber) {
  Writer replaced;
  {
    // Copied under the lock and called outside it, so a slow write does not hold up other threads
    // here.
    std::lock_guard lock(writerMutex);
    replaced = writer();
  }
  if (replaced) return replaced(path, bytes, error, errorNumber);
  return PrivateFiles::writeAtomically(path, bytes, error, PrivateFiles::Folder::own, errorNumber);
}

void setWriterForTests(Writer replacement) {
  std::lock_guard lock(writerMutex);
  writer() = std::move(replacement);
}

}  // namespace ChatWrites
