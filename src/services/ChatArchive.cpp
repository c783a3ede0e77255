/*
 * Stores each chat as a JSON file beside an index of summaries, and reads and writes them on one
 * worker. open() takes the folder's lock before it builds the archive; loads and searches wait for
 * the worker's answer, while save, update and remove queue their work and return. A chat that
 * cannot be written stays in unsaved_, is read from there and is retried by later jobs, and the
 * index is held back until none is left. An unusable index is rebuilt from the chat files, and
 * rebuilt_ keeps those entries listed until the caller's own index has them.
 */
#include "services/ChatArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "models/CanonicalJson.h"
#include "models/ChatId.h"
#include "models/JsonFields.h"
#include "platform/PrivateFiles.h"
#include "platform/RegularFile.h"
#include "platform/StoredFileNotices.h"
#include "services/ChatHistory.h"
#include "services/ChatWrites.h"

namespace {

const QString kIndexName = QStringLiteral("index.json");
const QString kLockName = QStringLiteral(".lock");
const QString kSuffix = QStringLiteral(".json");
constexpr int kVersion = 1;
// Far above any real chat or index (a long chat with snapshots is a few megabytes); a larger
// file is left as it is and not read, so it cannot take the memory of the application.

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

std::optional<QJsonObject> objectOf(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  return document.object();
}

// A file of another version decodes to nothing, just like damaged JSON.
bool hasVersion(const QJsonObject& object) {
  const auto version = JsonFields::integer(object, QLatin1StringView("version"));
  return version && *version == kVersion;
}

// One bad entry rejects the whole index: rebuilding from the chat files recovers every readable
// chat, while skipping the entry would quietly lose one from the list.
std::optional<QList<ChatSummary>> decodeIndex(const QByteArray& bytes) {
  const auto object = objectOf(bytes);
  if (!object || !hasVersion(*object)) return std::nullopt;
  const QJsonValue chats = object->value(QLatin1StringView("chats"));
  if (!chats.isArray()) return std::nullopt;
  QList<ChatSummary> summaries;
  for (const QJsonValue& item : chats.toArray()) {
    if (!item.isObject()) return std::nullopt;
    auto summary = ChatSummary::fromJson(item.toObject());
    if (!summary) return std::nullopt;
    summaries.append(*summary);
  }
  return summaries;
}

QByteArray encodeIndex(const QList<ChatSummary>& index) {
  QJsonArray chats;
  for (const ChatSummary& summary : index) chats.append(summary.toJson());
  return CanonicalJson::write(QJsonObject{{QStringLiteral("chats"), chats}, {QStringLiteral("version"), kVersion}});
}

}  // namespace

// The content of one chat file. The summary is stored here as well as in the index, which is what
// makes rebuilding the index possible.
struct ChatArchive::ChatFile {
  ChatSummary summary;
  QList<ChatMessage> messages;

  QByteArray encode() const {
    return CanonicalJson::write(QJsonObject{{QStringLiteral("messages"), chatMessagesToJson(messages)},
                                            {QStringLiteral("summary"), summary.toJson()},
                                            {QStringLiteral("version"), kVersion}});
  }

  // None unless the version, the summary and the messages all decode; a chat is not loaded in
  // part.
  static std::optional<ChatFile> decode(const QByteArray& bytes) {
    const auto object = objectOf(bytes);
    if (!object || !hasVersion(*object)) return std::nullopt;
    const QJsonValue summary = object->value(QLatin1StringView("summary"));
    if (!summary.isObject()) return std::nullopt;
    auto decodedSummary = ChatSummary::fromJson(summary.toObject());
    auto messages = chatMessagesFromJson(object->value(QLatin1StringView("messages")));
    if (!decodedSummary || !messages) return std::nullopt;
    return ChatFile{*decodedSummary, std::move(*messages)};
  }
};

// The outcome of reading one chat: file is set exactly when the status is loaded, and reason holds
// a sentence for the user where there is one.
struct ChatArchive::Read {
  ReadStatus status = ReadStatus::missing;
  std::optional<ChatFile> file;
  QString reason;
};

std::optional<QString> ChatArchive::defaultDirectory() {
  if (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty()) return std::nullopt;
  return PrivateFiles::dataDirectory() + QStringLiteral("/Chats");
}

LogSink ChatArchive::defaultLog() { return SystemLog::errorSink(QStringLiteral("ChatArchive")); }

// Returns null when the folder cannot be made or locked, after logging and recording why; the
// caller then has no archive and keeps its chats in memory.
std::unique_ptr<ChatArchive> ChatArchive::open(const QString& directory, LogSink log) {
  if (!PrivateFiles::ensureDirectory(directory)) {
    if (log) log(QStringLiteral("Could not create the chat folder %1; chats are kept in memory only").arg(directory));
    StoredFileNotices::record(
        QStringLiteral("Chats are kept in memory only: the chat folder %1 could not be made").arg(directory));
    return nullptr;
  }
  const QByteArray lockPath = QFile::encodeName(directory + QLatin1Char('/') + kLockName);
  // O_NOFOLLOW refuses a link in place of the lock file. O_CLOEXEC keeps started programs from
  // inheriting the descriptor, which would hold the lock after this process ends.
  const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  // LOCK_NB makes flock fail at once with EWOULDBLOCK when another holder exists, where it would
  // otherwise wait.
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close() may change errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (log) {
      log(error == EWOULDBLOCK
              ? QStringLiteral("Another instance is using the chats in %1; chats are kept in memory only").arg(directory)
              : QStringLiteral("Could not lock the chats in %1: %2; chats are kept in memory only")
                    .arg(directory, errorText(error)));
    }
    StoredFileNotices::record(
        error == EWOULDBLOCK
            ? QStringLiteral("Chats are kept in memory only: another Quorvane process is using %1").arg(directory)
            : QStringLiteral("Chats are kept in memory only: %1 could not be locked (%2)").arg(directory, errorText(error)));
    return nullptr;
  }
  auto archive = std::make_unique<ChatArchive>(directory, std::move(log));
  archive->lockFd_ = fd;
  return archive;
}

// Takes no lock itself; open() hands over the locked descriptor afterwards.
ChatArchive::ChatArchive(const QString& directory, LogSink log, bool readOnly)
    : directory_(directory), log_(std::move(log)), readOnly_(readOnly), worker_(QStringLiteral("quorvane-chats")) {}

ChatArchive::~ChatArchive() {
  // A last try for what could not be written before.
  worker_.post([this] {
    // Chats go before the index, since writeIndex writes nothing while a chat is still unsaved.
    retryUnsaved();
    if (unsavedIndex_) writeIndex(*unsavedIndex_);
  });
  // The worker must be finished before the lock goes, or a queued write could run while another
  // process already owns the folder.
  worker_.drain();
  if (lockFd_ >= 0) ::close(lockFd_);  // closing releases the lock
}

void ChatArchive::flush() { worker_.drain(); }

QList<ChatSummary> ChatArchive::loadIndex() {
  return worker_.run([this] { return loadIndexNow(); });
}

ChatArchive::LoadResult ChatArchive::load(const QUuid& id) {
  return worker_.run([this, id] {
    Read read = readChat(id);
    LoadResult result{read.status, std::nullopt, read.reason};
    // Only the messages are handed on; the status and reason tell the caller why there are none.
    if (read.file) result.messages = std::move(read.file->messages);
    return result;
  });
}

QHash<QUuid, QString> ChatArchive::searchTexts() {
  return worker_.run([this] {
    QHash<QUuid, QString> texts;
    for (const QUuid& id : chatIDs()) {
      // A chat that cannot be read is left out of the result, so it is not found by its text.
      const Read read = readChat(id);
      if (read.file) texts.insert(id, ChatHistory::searchText(read.file->messages));
    }
    return texts;
  });
}

void ChatArchive::save(const ChatSummary& summary, const QList<ChatMessage>& messages, const QList<ChatSummary>& index) {
  if (readOnly_) return;
  // The lists are implicitly shared: the copies cost nothing here, and encoding runs on the worker.
  worker_.post([this, file = ChatFile{summary, messages}, index] {
    // This chat's older pending copy is skipped because the next line writes the newer one, or
    // replaces the pending copy if that fails too.
    retryUnsaved(file.summary.id);
    writeChat(file);
    writeIndex(index);
  });
}

void ChatArchive::update(const QList<ChatSummary>& changed, const QList<ChatSummary>& index) {
  if (readOnly_) return;
  worker_.post([this, changed, index] {
    retryUnsaved();
    for (const ChatSummary& summary : changed) {
      // Only summaries are passed in, so the messages come from the stored chat, or from its
      // unsaved copy. A chat that cannot be read is skipped, as writing it would leave a file
      // without its messages.
      Read read = readChat(summary.id);
      if (!read.file) continue;
      read.file->summary = summary;
      writeChat(*read.file);
    }
    writeIndex(index);
  });
}

void ChatArchive::remove(const QList<QUuid>& ids, const QList<ChatSummary>& index) {
  if (readOnly_) return;
  worker_.post([this, ids, index] {
    // Must come before the retry, which would otherwise write a deleted chat back to disk.
    for (const QUuid& id : ids) unsaved_.remove(id);
    retryUnsaved();
    for (const QUuid& id : ids) {
      const QString canonical = chatPath(id);
      const QString lower = lowerCasePath(id);
      const bool removed = ::unlink(QFile::encodeName(canonical).constData()) == 0;
      // Kept before the second unlink overwrites errno. Most chats have only one of the two files,
      // so a failure is logged only when neither could be deleted.
      const int canonicalError = removed ? 0 : errno;
      const bool removedLower = ::unlink(QFile::encodeName(lower).constData()) == 0;
      if (!removed && !removedLower)
        log(QStringLiteral("Could not delete chat %1: %2").arg(ChatId::text(id), errorText(canonicalError)));
    }
    // Without this, writeIndex would merge the deleted chats back into the index.
    rebuilt_.removeIf([&ids](const ChatSummary& summary) { return ids.contains(summary.id); });
    writeIndex(index);
  });
}

QList<ChatSummary> ChatArchive::loadIndexNow() {
  bool bad = false;
  if (std::optional<QList<ChatSummary>> stored = storedIndexNow(&bad)) return *stored;
  return rebuiltIndexNow(bad);
}

// Returns the stored index when it is usable. Otherwise returns none at once and passes the
// rebuilt list to the callback later, so the caller does not wait while every chat file is read.
std::optional<QList<ChatSummary>> ChatArchive::loadIndexOrRebuild(std::function<void(const QList<ChatSummary>&)> rebuilt) {
  bool bad = false;
  // Capturing the local by reference works because run() waits for the result; the posted job
  // below copies it.
  std::optional<QList<ChatSummary>> stored = worker_.run([this, &bad] { return storedIndexNow(&bad); });
  if (stored) return stored;
  // Queued now, before any write the caller may hand in meanwhile.
  worker_.post([this, bad, rebuilt = std::move(rebuilt)] {
    // Remembered because the caller may save with an index that does not have these chats yet;
    // writeIndex adds them.
    rebuilt_ = rebuiltIndexNow(bad);
    // Runs on the worker, so the callback must hand the list over to its own thread.
    rebuilt(rebuilt_);
  });
  return std::nullopt;
}

QList<ChatSummary> ChatArchive::rebuiltIndexNow(bool bad) {
  const QList<ChatSummary> rebuilt = rebuildIndex();
  // With no chat found nothing is written, and an unusable index stays where it is. Otherwise the
  // bad one is moved aside first, so its content is not overwritten.
  if (!rebuilt.isEmpty() && !readOnly_) {
    if (bad) moveAside(kIndexName);
    writeIndex(rebuilt);
  }
  return rebuilt;
}

std::optional<QList<ChatSummary>> ChatArchive::storedIndexNow(bool* bad) {
  const RegularFile::Read read = RegularFile::read(directory_ + QLatin1Char('/') + kIndexName, ChatWrites::maxFileBytes());
  std::optional<QList<ChatSummary>> stored;
  if (read.error == 0) stored = decodeIndex(read.bytes);
  // A missing index is the normal first start and not a bad one; any other read error, or content
  // that does not decode, is.
  const bool indexIsBad = read.error != ENOENT && !stored;
  if (read.error == EFBIG)
    log(QStringLiteral("index.json is larger than %1 MB; rebuilding it from the chat files").arg(ChatWrites::maxFileBytes() >> 20));
  else if (indexIsBad)
    log(QStringLiteral("index.json is unreadable; rebuilding it from the chat files"));
  if (!stored) {
    *bad = indexIsBad;
    return std::nullopt;
  }

  QList<ChatSummary> kept;
  QSet<QUuid> seen;
  qsizetype dropped = 0;
  bool duplicates = false;
  for (const ChatSummary& summary : *stored) {
    if (seen.contains(summary.id)) {
      log(QStringLiteral("index.json lists chat %1 more than once; keeping the first entry").arg(ChatId::text(summary.id)));
      duplicates = true;
      continue;
    }
    // Only a file that is surely gone drops its entry; a folder that cannot be searched keeps it.
    if (RegularFile::presence(chatPath(summary.id)) == ENOENT &&
        RegularFile::presence(lowerCasePath(summary.id)) == ENOENT) {
      ++dropped;
      continue;
    }
    seen.insert(summary.id);
    kept.append(summary);
  }
  if (dropped) log(QStringLiteral("Dropped %1 index entries with no chat file").arg(dropped));
  // Written back at once, so the same repairs are not made and logged at the next start.
  if ((dropped || duplicates) && !readOnly_) writeIndex(kept);
  return kept;
}

// Looks in unsaved_ first, then under the canonical file name, then under the lower-case one.
ChatArchive::Read ChatArchive::readChat(const QUuid& id) {
  // What could not be written is newer than its file.
  if (const auto kept = unsaved_.constFind(id); kept != unsaved_.constEnd())
    return Read{ReadStatus::loaded, **kept, {}};
  const QString idText = ChatId::text(id);
  QString path = chatPath(id);
  RegularFile::Read raw = RegularFile::read(path, ChatWrites::maxFileBytes());
  // Only a missing file leads to the second name. Any other error is kept, so a chat that exists
  // but cannot be read is reported as such.
  if (raw.error == ENOENT) {
    path = lowerCasePath(id);
    raw = RegularFile::read(path, ChatWrites::maxFileBytes());
  }
  std::optional<ChatFile> file;
  if (raw.error == 0) file = ChatFile::decode(raw.bytes);
  if (file && file->summary.id != id) file.reset();  // the file holds another chat

  if (file) return Read{ReadStatus::loaded, std::move(file), {}};
  if (raw.error == EFBIG) {
    // Shifting right by 20 turns bytes into whole megabytes: 8388608 >> 20 is 8.
    log(QStringLiteral("Chat %1 is larger than %2 MB; it was left as it is").arg(idText).arg(ChatWrites::maxFileBytes() >> 20));
    return Read{ReadStatus::unreadable, std::nullopt,
                QStringLiteral("The file of this chat, %1, is larger than the %2 MB that is read, so it was left as it is.")
                    .arg(path)
                    .arg(ChatWrites::maxFileBytes() >> 20)};
  }
  // Ordinary read errors leave the file alone, since the cause may pass. Something that is not a
  // regular file goes on to the corrupt case below and is moved aside like undecodable content.
  if (raw.error != 0 && !raw.notRegular) {
    log(QStringLiteral("Chat %1 has no readable file").arg(idText));
    return Read{raw.error == ENOENT ? ReadStatus::missing : ReadStatus::unreadable, std::nullopt,
                QStringLiteral("The file of this chat, %1, could not be read: %2.").arg(path, errorText(raw.error))};
  }
  log(QStringLiteral("Chat %1 is corrupt; skipping it").arg(idText));
  // Uses the name that was really read, which may be the lower-case one.
  if (!readOnly_) moveAside(QFileInfo(path).fileName());
  return Read{ReadStatus::corrupt, std::nullopt, {}};
}

QList<QUuid> ChatArchive::chatIDs() const {
  QList<QUuid> ids;
  QSet<QUuid> seen;
  const QDir folder(directory_);
  // System makes the listing include FIFOs, sockets and broken links, so readChat gets to see such
  // an entry under a chat's name and can move it aside. The order does not matter, as rebuildIndex
  // sorts its result.
  const QStringList names =
      folder.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QString& name : names) {
    if (!name.endsWith(kSuffix)) continue;
    const QString stem = name.chopped(kSuffix.size());
    // Only the two names this archive reads: the canonical one and its lower-case form.
    if (stem != stem.toUpper() && stem != stem.toLower()) continue;
    const auto id = ChatId::parse(stem);
    // The canonical and lower-case files of one chat parse to the same id, which is listed once.
    if (!id || seen.contains(*id)) continue;
    seen.insert(*id);
    ids.append(*id);
  }
  return ids;
}

QList<ChatSummary> ChatArchive::rebuildIndex() {
  QList<ChatSummary> summaries;
  for (const QUuid& id : chatIDs()) {
    // Reading has side effects: a corrupt chat is logged and moved aside here, and it gets no
    // entry.
    const Read read = readChat(id);
    if (read.file) summaries.append(read.file->summary);
  }
  return ChatHistory::sorted(summaries);
}

// True only when the file was written. A failure is logged and recorded here, so callers just keep
// what they need for a later try.
bool ChatArchive::write(const QByteArray& bytes, const QString& fileName) {
  if (readOnly_) return false;
  const QString path = directory_ + QLatin1Char('/') + fileName;
  // A link or FIFO put in place of the file is moved aside, so the write never goes through it.
  if (RegularFile::isSpecial(path)) moveAside(fileName);
  QString error;
  int errorNumber = 0;
  if (!ChatWrites::writeFile(path, bytes, &error, &errorNumber)) {
    const QString failure = QStringLiteral("Could not write %1: %2").arg(path, error);
    log(failure);
    ChatWrites::recordFailure(directory_, failure);
    StoredFileNotices::record(
        QStringLiteral("%1 could not be written: %2. It is kept in memory and written again with the next change.")
            .arg(path, error));
    return false;
  }
  return true;
}

void ChatArchive::retryUnsaved(const QUuid& except) {
  // Works on a copy because writeChat inserts into and removes from unsaved_ during the loop. The
  // copy also keeps each file alive while writeChat still uses it after removing its entry.
  const auto pending = unsaved_;
  for (auto it = pending.cbegin(); it != pending.cend(); ++it)
    if (it.key() != except) writeChat(**it);
}

void ChatArchive::writeChat(const ChatFile& file) {
  QByteArray bytes = file.encode();
  if (bytes.size() > ChatWrites::maxFileBytes()) {
    // The reader refuses a file past the cap, so the writer never makes one: the oldest answers
    // give up their text and snapshot, with a note, until the chat fits.
    ChatFile smaller = file;
    // A running guess that saves encoding after every dropped answer. With a cap of 100 and a size
    // of 130, dropping answers of 20 and 15 characters gives 110, then 95, so only the second one
    // triggers encoding. The real size then replaces the guess, and the loop goes on if it is
    // still too large.
    qint64 estimate = bytes.size();
    for (qsizetype i = 0; bytes.size() > ChatWrites::maxFileBytes() && i < smaller.messages.size(); ++i) {
      ChatMessage& message = smaller.messages[i];
      // The user's own messages are kept whole, and an answer already replaced by the note has
      // nothing more to give.
      if (message.role == ChatMessage::Role::user || message.text == ChatWrites::droppedNote()) continue;
      estimate -= qint64(message.text.size()) + (message.snapshot ? message.snapshot->size() : 0);
      message.text = ChatWrites::droppedNote();
      message.snapshot.reset();
      // Encoded again only once the characters taken out could have been enough.
      if (estimate <= ChatWrites::maxFileBytes() || i + 1 == smaller.messages.size()) {
        bytes = smaller.encode();
        estimate = bytes.size();
      }
    }
  }
  if (!write(bytes, ChatId::text(file.summary.id) + kSuffix)) {
    // Keeps the full chat and not the shortened copy, so nothing is lost in memory while the write
    // is pending.
    unsaved_.insert(file.summary.id, std::make_shared<const ChatFile>(file));
    return;
  }
  unsaved_.remove(file.summary.id);
  // Every write uses the canonical name; a lower-case copy would shadow nothing but linger.
  const QString lower = lowerCasePath(file.summary.id);
  // Only after the canonical file is written, so the chat has a file at every moment.
  if (RegularFile::presence(lower) == 0) ::unlink(QFile::encodeName(lower).constData());
}

void ChatArchive::writeIndex(const QList<ChatSummary>& index) {
  QList<ChatSummary> written = index;
  // If the rebuild found chats A and B and the caller saves an index with only C, the file lists
  // A, B and C. Once the caller's index includes A and B, nothing is added and rebuilt_ is
  // emptied.
  if (!rebuilt_.isEmpty()) {
    QSet<QUuid> listed;
    for (const ChatSummary& summary : index) listed.insert(summary.id);
    QList<ChatSummary> merged = index;
    for (const ChatSummary& summary : std::as_const(rebuilt_))
      if (!listed.contains(summary.id)) merged.append(summary);
    // The caller has them all: nothing is left to keep.
    if (merged.size() == index.size())
      rebuilt_.clear();
    else
      written = ChatHistory::sorted(merged);
  }
  // An index ahead of the chat files would preview answers that no file holds.
  if (!unsaved_.isEmpty() || !write(encodeIndex(written), kIndexName)) {
    // Kept for the destructor's last try; until then each later call replaces it with a newer list
    // or clears it.
    unsavedIndex_ = written;
    return;
  }
  unsavedIndex_.reset();
}

void ChatArchive::moveAside(const QString& fileName) {
  // Gives the file a new name in place of deleting it, so its content can still be looked at. An
  // empty result means there is no new name to log.
  const QString moved = PrivateFiles::moveAside(directory_ + QLatin1Char('/') + fileName);
  if (!moved.isEmpty()) log(QStringLiteral("Moved %1 aside to %2").arg(fileName, QFileInfo(moved).fileName()));
}

QString ChatArchive::chatPath(const QUuid& id) const {
  return directory_ + QLatin1Char('/') + ChatId::text(id) + kSuffix;
}

// The second name a chat may be stored under. It is read and deleted but not written.
QString ChatArchive::lowerCasePath(const QUuid& id) const {
  return directory_ + QLatin1Char('/') + ChatId::text(id).toLower() + kSuffix;
}

void ChatArchive::log(const QString& message) const {
  if (log_) log_(message);
}
