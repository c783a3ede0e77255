/*
 * Puts awkward file system objects where the program keeps its files and checks what loading,
 * saving and folder creation do to them. Each test builds its own temporary folder, calls a store
 * or PrivateFiles once or twice, and then reads types, modes, inodes and contents straight from
 * the file system. Both stores go through one table, so every hazard is tried against each of
 * them. The findings folder and the umask are state of the whole process, so whoever changes them
 * puts them back before going on.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"
#include "services/FindingHistoryStore.h"

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected text fails with a
// message instead of stopping the test.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One stored file: where it lives in a folder, and one load-change-save round through its store.
struct Store {
  const char* name;
  QString fileName;
  std::function<void(const QString& folder)> roundTrip;
};

// Both rounds write the same fixed contents, so the second round meets the file that the first one
// left. A new store needs just a row here to be tried against every hazard.
const Store kStores[] = {
    {"settings", QStringLiteral("com.example.test.json"),
     [](const QString& folder) {
       UserDefaults defaults(QStringLiteral("com.example.test"), folder);
       defaults.setObject(7, QStringLiteral("k"));
       // Settings are otherwise saved when the event loop turns, and no loop runs between here and
       // the checks, so the write is forced.
       defaults.synchronize();
     }},
    {"findings", QStringLiteral("findings.json"),
     [](const QString& folder) {
       // The folder is static state of the store: it must be set before load(), and cleared after
       // save() so that later code does not look in a temporary folder that is gone.
       FindingHistoryStore::setDirectory(folder);
       FindingHistory history = FindingHistoryStore::load();
       const QDateTime now = QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC);
       history.records.insert(QStringLiteral("a#name:x"), {now, now});
       FindingHistoryStore::save(history);
       FindingHistoryStore::setDirectory(std::nullopt);
     }},
};

// The numeric value goes into the failure text: "findings hazard 1" is the findings store with a
// link to a file.
enum class Hazard { fifo, linkToFile, danglingLink };

// A FIFO must not block start-up; a link must never be written through, nor its target moved.
TEST(StoredFileHazardsTest, FifoAndLinksAreMovedAsideAndNeverWrittenThrough) {
  for (const Store& store : kStores) {
    for (const Hazard hazard : {Hazard::fifo, Hazard::linkToFile, Hazard::danglingLink}) {
      QTemporaryDir dir;
      const QString folder = dir.filePath(QStringLiteral("Quorvane"));
      // The folder itself is ordinary and exists beforehand, so the file name is the one unusual
      // thing the store meets.
      ASSERT_TRUE(QDir().mkpath(folder));
      const QString path = folder + QLatin1Char('/') + store.fileName;
      const QString target = dir.filePath(QStringLiteral("other-file"));
      const QByteArray original = "the user's own file\n";
      switch (hazard) {
        // Opening a FIFO for reading waits for a writer, and none comes here, so a store that
        // opens the path without looking at its type hangs.
        case Hazard::fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); break;
        case Hazard::linkToFile: {
          QFile other(target);
          ASSERT_TRUE(other.open(QIODevice::WriteOnly));
          other.write(original);
          other.close();
          ASSERT_TRUE(QFile::link(target, path));
          break;
        }
        // The target is never created. A store that writes through the link would bring it into
        // being, which the check on the target below would show.
        case Hazard::danglingLink: ASSERT_TRUE(QFile::link(target, path)); break;
      }
      const std::string what = std::string(store.name) + " hazard " + std::to_string(int(hazard));

      store.roundTrip(folder);  // returns: a FIFO would block it forever

      struct stat st {};
      // lstat looks at the name itself. With stat, a link left in place would be followed and
      // could pass for a regular file.
      ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << what;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << what;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << what;
      struct stat aside {};
      // The old object must still exist under the added suffix. lstat is needed again, since stat
      // fails on a link whose target is missing.
      ASSERT_EQ(::lstat(QFile::encodeName(path + QStringLiteral(".bad")).constData(), &aside), 0) << what;
      // The type has to survive: a FIFO is still a FIFO and a link still a link, which shows that
      // the object was renamed and not read and copied.
      EXPECT_EQ(S_ISFIFO(aside.st_mode), hazard == Hazard::fifo) << what;
      EXPECT_EQ(S_ISLNK(aside.st_mode), hazard != Hazard::fifo) << what;
      if (hazard == Hazard::linkToFile) {
        EXPECT_EQ(readAll(target), original) << what;
      }
      if (hazard == Hazard::danglingLink) {
        EXPECT_FALSE(QFileInfo::exists(target)) << what;
      }

      // The path holds a regular file by now, so this round has no reason to move anything aside
      // again.
      store.roundTrip(folder);  // a second save goes on working
      EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bad-2"))) << what;
    }
  }
}

TEST(StoredFileHazardsTest, SettingsAreWrittenOncePerTurnAndOnlyOnChange) {
  QTemporaryDir dir;
  UserDefaults defaults(QStringLiteral("com.example.test"), dir.path());
  const QByteArray path = QFile::encodeName(defaults.filePath());
  defaults.setObject(1, QStringLiteral("a"));
  defaults.setObject(2, QStringLiteral("b"));
  defaults.setObject(3, QStringLiteral("a"));
  EXPECT_FALSE(QFileInfo::exists(defaults.filePath()));  // nothing written inside the turn
  // Runs the turn in which the collected changes are saved, so the three calls above end in one
  // file.
  QCoreApplication::processEvents();
  struct stat first {};
  ASSERT_EQ(::stat(path.constData(), &first), 0);
  // The key was set to 1 and then to 3 within the turn; the last value is the one that reaches the
  // file.
  EXPECT_TRUE(readAll(defaults.filePath()).contains("\"a\": 3"));

  // Every save replaces the file (a new inode); unchanged values must not save.
  defaults.setObject(3, QStringLiteral("a"));
  defaults.setObject(2, QStringLiteral("b"));
  // Removing a key that is not there counts as no change, like setting a value that is already
  // stored.
  defaults.removeObject(QStringLiteral("missing"));
  QCoreApplication::processEvents();
  // Even an explicit synchronize() must leave the file alone when nothing is waiting to be
  // written.
  defaults.synchronize();
  struct stat second {};
  ASSERT_EQ(::stat(path.constData(), &second), 0);
  EXPECT_EQ(second.st_ino, first.st_ino);
}

TEST(StoredFileHazardsTest, NewFoldersArePrivateWhateverTheUmaskAndOldOnesKeepTheirMode) {
  QTemporaryDir dir;
  // With no umask, a folder made with default permissions would end up 0777, so 0700 has to come
  // from ensureDirectory itself. The old mask is restored ahead of the assertion, which would
  // leave the function on failure.
  const mode_t old = ::umask(0);
  const QString deep = dir.filePath(QStringLiteral("config/share/Quorvane"));
  const bool made = PrivateFiles::ensureDirectory(deep);
  ::umask(old);
  ASSERT_TRUE(made);
  // Each level that had to be created is checked, not just the last one.
  for (const QString& folder : {dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("config/share")), deep}) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
  }
  // Folders the user set up: the mode stays; one made read-only gets no file, by any account.
  struct Case {
    const char* name;
    mode_t mode;
    bool writes;
  };
  // Root may write whatever the mode bits say, so for 0500 and 0555 the refusal has to come from
  // looking at the mode and not from a failed write.
  const Case cases[] = {{"loose", 0777, true}, {"shared", 0755, true}, {"read-only", 0500, false}, {"all read-only", 0555, false}};
  for (const Case& c : cases) {
    const QString folder = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    // mkdir filters its mode through the umask: 0777 under a mask of 022 would give 0755. chmod
    // sets the exact mode.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
    // An existing folder is accepted even when it is read-only; the refusal comes at the write.
    EXPECT_TRUE(PrivateFiles::ensureDirectory(folder)) << c.name;
    QString error;
    EXPECT_EQ(PrivateFiles::writeAtomically(folder + QStringLiteral("/file"), "x", &error), c.writes) << c.name;
    EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/file")), c.writes) << c.name;
    if (!c.writes) {
      EXPECT_TRUE(error.contains(QStringLiteral("read-only"))) << error.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // Checked after the write attempt, so a mode loosened for the write and left that way would
    // show. The chmod that follows lets the temporary folder be removed.
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.name;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
  }
}

TEST(StoredFileHazardsTest, ALinkToTheUsersOwnFolderIsWrittenThroughAndKept) {
  QTemporaryDir dir;
  const QString mine = dir.filePath(QStringLiteral("dotfiles"));
  ASSERT_EQ(::mkdir(QFile::encodeName(mine).constData(), 0755), 0);
  ::chmod(QFile::encodeName(mine).constData(), 0755);
  // Another account's folder: made so as root, else one that root owns.
  QString others = QStringLiteral("/");
  // Root owns "/", so as root it would count as the user's own folder; a folder handed to another
  // uid takes its place.
  if (::geteuid() == 0) {
    others = dir.filePath(QStringLiteral("others"));
    ASSERT_EQ(::mkdir(QFile::encodeName(others).constData(), 0777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
  }
  const QString file = dir.filePath(QStringLiteral("plain-file"));
  ASSERT_TRUE(PrivateFiles::writeAtomically(file, "x"));
  struct Case {
    const char* name;
    QString target;
    bool used;
  };
  // The owner and type of the link's target decide: own folder yes, someone else's folder no,
  // plain file no.
  const Case cases[] = {{"a folder of the user's", mine, true}, {"another account's folder", others, false}, {"a file", file, false}};
  for (const Case& c : cases) {
    // "a folder of the user's" becomes "Quorvane-a-folder-of-the-user's". The last check of this
    // test spells that name out, so the two must stay in step.
    const QString link = dir.filePath(QStringLiteral("Quorvane-") + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    ASSERT_TRUE(QFile::link(c.target, link));
    EXPECT_EQ(PrivateFiles::ensureDirectory(link), c.used) << c.name;
    EXPECT_EQ(PrivateFiles::writeAtomically(link + QStringLiteral("/settings.json"), "x"), c.used) << c.name;
    EXPECT_EQ(QFileInfo::exists(c.target + QStringLiteral("/settings.json")), c.used) << c.name;
    // The link stays a link.
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.name;
  }
  // Writing through the link must not tighten the user's folder to the 0700 that new folders get.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // A parent that is a link is the user's own layout and is followed.
  EXPECT_TRUE(PrivateFiles::ensureDirectory(dir.filePath(QStringLiteral("Quorvane-a-folder-of-the-user's/Chats"))));
}

}  // namespace
