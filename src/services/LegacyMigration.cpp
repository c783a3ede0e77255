/*
 * Brings the settings and the data folder of the former product over to this one, once. The folder
 * is dealt with first, because its outcome decides which flag is written: done, or folder pending,
 * which sends the next start through the copy again. The imported settings and that flag are then
 * stored as one batch. Failures are reported in the Outcome and, where a sink is given, in the
 * log.
 */
#include "services/LegacyMigration.h"

#include <QSet>
#include <QStandardPaths>
#include <QVariantMap>

#include "platform/PrivateCopy.h"
#include "platform/RegularFile.h"
#include "platform/UserDefaults.h"
#include "services/ChatArchive.h"
#include "services/ChatHistory.h"
#include "services/FindingHistoryStore.h"
#include "services/Prefs.h"

#include <QFile>

#include <sys/stat.h>

namespace LegacyMigration {

namespace {

// Adds to the current chat index the former chats whose id it lacks. Where both list an id, the
// current summary stands, and an id that occurs twice in the former index is added once.
void mergeChatIndex(const QString& former, const QString& current, const LogSink& log) {
  const LogSink sink = log ? log : LogSink([](const QString&) {});
  QList<ChatSummary> merged = ChatArchive(current, sink).loadIndex();
  QSet<QUuid> listed;
  for (const ChatSummary& summary : std::as_const(merged)) listed.insert(summary.id);
  bool added = false;
  for (const ChatSummary& summary : ChatArchive(former, sink, true).loadIndex()) {
    if (listed.contains(summary.id)) continue;
    listed.insert(summary.id);
    merged.append(summary);
    added = true;
  }
  // With nothing to add, the current index is not written at all.
  if (!added) return;
  ChatArchive archive(current, sink);
  archive.update({}, ChatHistory::sorted(merged));
  archive.flush();
}

}  // namespace

Locations Locations::standard() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  Locations where;
  where.formerSettings =
      config + QStringLiteral("/Nivalo/") + QString::fromLatin1(UserDefaults::kFormerDomain) + QStringLiteral(".json");
  where.formerData = data + QStringLiteral("/Nivalo");
  where.newData = FindingHistoryStore::directory();
  return where;
}

Outcome run(const Locations& locations, UserDefaults& defaults, const LogSink& log) {
  Outcome outcome;
  if (Prefs::flag(QString::fromLatin1(kDoneKey), false, defaults)) return outcome;
  outcome.ran = true;

  // The folder first, so the settings and the flag go out in one write afterwards.
  if (locations.newData && !locations.formerData.isEmpty()) {
    // A link in place of the former folder is not followed.
    struct stat info {};
    const bool formerIsFolder =
        ::lstat(QFile::encodeName(locations.formerData).constData(), &info) == 0 && S_ISDIR(info.st_mode);
    // Without the pending flag, a folder already at the new path ends this step as present. With
    // it, that folder is taken for one made since the failed copy and is merged into.
    const bool pending = Prefs::flag(QString::fromLatin1(kFolderPendingKey), false, defaults);
    if (!formerIsFolder) {
      outcome.folder = Outcome::Folder::none;
    } else if (!pending && RegularFile::presence(*locations.newData) == 0) {
      outcome.folder = Outcome::Folder::present;
    } else {
      const PrivateCopy::Result copy = PrivateCopy::copyFolder(
          locations.formerData, *locations.newData, pending ? PrivateCopy::Existing::merge : PrivateCopy::Existing::refuse);
      outcome.folder = copy.ok ? Outcome::Folder::copied : Outcome::Folder::failed;
      outcome.error = copy.error;
      if (!copy.ok && log) log(QStringLiteral("Could not copy the former data folder: ") + copy.error);
      // A retry keeps the files made since the failed copy, the chat index among them: the
      // former chats are added to it, so none is lost and none listed twice.
      if (copy.ok && pending)
        mergeChatIndex(locations.formerData + QStringLiteral("/Chats"), *locations.newData + QStringLiteral("/Chats"), log);
    }
  }

  QVariantMap batch;
  const UserDefaults::FileRead former = UserDefaults::readFile(locations.formerSettings);
  if (former.status == UserDefaults::FileRead::Status::unreadable) {
    outcome.formerSettingsUnreadable = true;
    if (log)
      log((former.problem.isEmpty() ? QString() : former.problem + QStringLiteral(". ")) +
          QStringLiteral("The former settings could not be read; they were left as they are"));
  }
  // A key that already has a value here keeps it, so a retry after a failed folder copy does not
  // overwrite settings changed since the first attempt. The former file's own done flag is
  // skipped, since importing it would mark the import as finished even when the folder copy
  // failed.
  for (auto it = former.values.cbegin(); it != former.values.cend(); ++it) {
    if (it.key() == QLatin1String(kDoneKey) || defaults.contains(it.key())) continue;
    batch.insert(it.key(), it.value());
    outcome.importedKeys.append(it.key());
  }
  // Only a failed folder copy holds the done flag back. An unreadable settings file or a missing
  // former folder does not, so neither is tried again on a later start.
  if (outcome.folder != Outcome::Folder::failed) batch.insert(QString::fromLatin1(kDoneKey), true);
  if (outcome.folder == Outcome::Folder::failed) batch.insert(QString::fromLatin1(kFolderPendingKey), true);
  else if (defaults.contains(QString::fromLatin1(kFolderPendingKey))) batch.insert(QString::fromLatin1(kFolderPendingKey), QVariant());
  if (!batch.isEmpty()) {
    defaults.setObjects(batch);
    defaults.synchronize();  // on disk before anything else starts
  }
  return outcome;
}

void run() {
  run(Locations::standard(), UserDefaults::standard(), SystemLog::errorSink(QStringLiteral("migration")));
}

}  // namespace LegacyMigration
