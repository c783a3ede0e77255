#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// What the chat archive's writer keeps to: a chat file never larger than the reader takes, and
// the first write that failed, kept for whoever must say so (the probe's exit status).
namespace ChatWrites {

// Far above any real chat; a larger file is not read.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// The cap the archive reads and writes by: kMaxFileBytes, or a smaller one a test set.
qint64 maxFileBytes();
void setMaxFileBytesForTests(qint64 bytes);

// What stands for an answer given up to keep its chat's file under the cap.
QString droppedNote();

// The first write into `directory` that failed in this process, with its file and reason; none
// while all went well.
std::optional<QString> firstFailure(const QString& directory);
void recordFailure(const QString& directory, const QString& failure);

// Writes one file of the archive in one step (PrivateFiles::writeAtomically unless a test put
// another writer in); false with the reason and its errno when it failed.
using Writer = std::function<bool(const QString& path, const QByteArray& bytes, QString* error, int* errorNumber)>;
bool writeFile(const QString& path, const QByteArray& bytes, QString* error, int* errorNumber);
void setWriterForTests(Writer writer);  // none: the real one

}  // namespace ChatWrites
