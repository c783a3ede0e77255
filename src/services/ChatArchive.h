#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include "models/ChatMessage.h"
#include "models/ChatSummary.h"
#include "platform/SystemLog.h"
#include "services/SerialWorker.h"

// The chats on disk: index.json with every chat's summary, and one file per chat with its
// summary and turns. One serial worker does all file work; reads wait for the writes queued
// before them. Nothing is reported to the caller: damaged files are repaired, skipped or moved
// aside, and every such event goes to the log. A chat whose write failed (a full disk) is kept
// in memory, read from there, said in the window's notices with the system's reason, and
// written again with the next change; the index waits for it, so it never lists what no file holds.
class ChatArchive {
 public:
  // How reading one chat file went.
  enum class ReadStatus {
    loaded,
    missing,     // no file: its entry is dropped
    corrupt,     // undecodable, another version, or not a regular file: moved aside
    unreadable,  // any other read error: kept, so a passing fault never hides a chat
  };
  struct LoadResult {
    ReadStatus status = ReadStatus::missing;
    std::optional<QList<ChatMessage>> messages;  // present when loaded
    QString reason;                              // why an unreadable file was not read
  };

  // ~/.local/share/Quorvane/Chats, or none when the data folder is unknown.
  static std::optional<QString> defaultDirectory();
  static LogSink defaultLog();

  // The archive of the running application: creates the folder and takes its lock. None when
  // another instance holds the lock or the folder cannot be made (logged either way); the
  // application then keeps chats in memory only.
  static std::unique_ptr<ChatArchive> open(const QString& directory, LogSink log = defaultLog());

  // Touches no file and takes no lock. A read-only archive never writes, repairs or moves a
  // file, so it can look at the folder of a running application.
  explicit ChatArchive(const QString& directory, LogSink log = defaultLog(), bool readOnly = false);
  // Runs every queued write first.
  virtual ~ChatArchive();

  ChatArchive(const ChatArchive&) = delete;
  ChatArchive& operator=(const ChatArchive&) = delete;

  QString directory() const { return directory_; }
  bool isReadOnly() const { return readOnly_; }

  // Synchronous: each waits for the operations queued before it. Not to be called from the
  // worker itself.
  virtual QList<ChatSummary> loadIndex();
  // The index as stored, when index.json can be read. Otherwise none: the index is rebuilt from
  // the chat files after this returns, on the worker, which hands it to `rebuilt`; until an index
  // listing every rebuilt chat is written, each index written keeps the rebuilt chats it lacks.
  virtual std::optional<QList<ChatSummary>> loadIndexOrRebuild(std::function<void(const QList<ChatSummary>&)> rebuilt);
  virtual LoadResult load(const QUuid& id);
  virtual QHash<QUuid, QString> searchTexts();

  // Queued; they return at once and work on copies.
  virtual void save(const ChatSummary& summary, const QList<ChatMessage>& messages, const QList<ChatSummary>& index);
  virtual void update(const QList<ChatSummary>& changed, const QList<ChatSummary>& index);
  // Removes the chats' files, then writes the index.
  virtual void remove(const QList<QUuid>& ids, const QList<ChatSummary>& index);

  // Waits until every queued operation has run.
  void flush();

 private:
  struct ChatFile;
  struct Read;

  // All of these run on the worker.
  QList<ChatSummary> loadIndexNow();
  // The stored index; none when it is to be rebuilt (`bad` when index.json is damaged).
  std::optional<QList<ChatSummary>> storedIndexNow(bool* bad);
  QList<ChatSummary> rebuiltIndexNow(bool bad);
  Read readChat(const QUuid& id);
  QList<QUuid> chatIDs() const;
  QList<ChatSummary> rebuildIndex();
  bool write(const QByteArray& bytes, const QString& fileName);
  void writeChat(const ChatFile& file);
  void writeIndex(const QList<ChatSummary>& index);
  void retryUnsaved(const QUuid& except = {});
  void moveAside(const QString& fileName);
  QString chatPath(const QUuid& id) const;
  QString lowerCasePath(const QUuid& id) const;
  void log(const QString& message) const;

  QString directory_;
  LogSink log_;
  bool readOnly_ = false;
  int lockFd_ = -1;
  QList<ChatSummary> rebuilt_;  // the worker's: chats rebuilt in the background, kept in each index written
  // The worker's alone: chats and an index whose last write failed.
  QHash<QUuid, std::shared_ptr<const ChatFile>> unsaved_;
  std::optional<QList<ChatSummary>> unsavedIndex_;
  SerialWorker worker_;
};
