/*
 * Checks the one-time takeover of a former product's settings and data folder, each test in a
 * temporary home. LegacyMigration::run() gets the locations and the new settings store, copies the
 * data, imports the keys the store lacks and sets a done flag that turns later runs into no-ops. A
 * failed copy leaves the flag unset, so the next run tries again. The tests compare trees by
 * bytes, names and modes, expect the former side unchanged, and plant FIFOs, links and a socket
 * that must not be copied or block the run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/UserDefaults.h"
#include "models/ChatId.h"
#include "services/ChatArchive.h"
#include "services/LegacyMigration.h"

namespace {

using Folder = LegacyMigration::Outcome::Folder;
// Whether this key is in the new store tells a finished migration from one that the next start has
// to try again.
const QString kDone = QString::fromLatin1(LegacyMigration::kDoneKey);

// A home folder with the former product's settings file and data folder where they live.
struct Home {
  // Deletes the whole home with the object. QTemporaryDir cannot be copied, so a Home is passed by
  // reference.
  QTemporaryDir dir;
  QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }

  // These paths repeat the ones that formerSettings() and formerData() write to, so a change to
  // one side has to be made on the other as well.
  LegacyMigration::Locations locations() const {
    LegacyMigration::Locations where;
    where.formerSettings = path(QStringLiteral(".config/Nivalo/com.velkaris.nivalo.json"));
    where.formerData = path(QStringLiteral(".local/share/Nivalo"));
    where.newData = path(QStringLiteral(".local/share/Quorvane"));
    return where;
  }
  // Not among the locations, because run() gets the new settings as an opened store and not as a
  // path.
  QString settingsFolder() const { return path(QStringLiteral(".config/Quorvane")); }

  void writeFile(const QString& relative, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile file(path(relative));
    // A failed ASSERT leaves this function alone. The calling test is marked as failed but runs
    // on, possibly without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // Writes the former settings in the settings store's own format.
  void formerSettings(const QVariantMap& values) const {
    // The domain gives the file its name, which has to match the formerSettings path in
    // locations().
    UserDefaults former(QString::fromLatin1(UserDefaults::kFormerDomain), path(QStringLiteral(".config/Nivalo")));
    former.setObjects(values);
  }
  // A former data folder with a chat index, a chat in a subfolder and a binary file.
  void formerData() const {
    writeFile(QStringLiteral(".local/share/Nivalo/findings.json"), "{\"version\":1}");
    writeFile(QStringLiteral(".local/share/Nivalo/Chats/index.json"), "[{\"id\":\"A\"}]\n");
    // The length is given because the first byte is zero: without it the array would end there and
    // be empty. Three bytes and the seven of " binary" make ten.
    writeFile(QStringLiteral(".local/share/Nivalo/Chats/A.json"), QByteArray("\x00\x01\xff binary", 10));
    // An empty folder does not show up in contents(), which lists files, so tests that care about
    // it look for the folder itself.
    QDir().mkpath(path(QStringLiteral(".local/share/Nivalo/Empty")));
  }
};

// Every file under a folder with its bytes, by relative path.
QMap<QString, QByteArray> contents(const QString& folder) {
  // A folder that does not exist gives an empty map, which lets the cases without data compare as
  // equal.
  QMap<QString, QByteArray> files;
  // System also lists FIFOs, and opening one without a writer would block here. The test with
  // special files therefore compares names and does not call this.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    files.insert(QDir(folder).relativeFilePath(file), f.readAll());
  }
  return files;
}

// lstat() looks at the entry itself, not at the target of a link. The mask keeps the setuid,
// setgid and sticky bits too, so a stray one fails the comparison with 0600 or 0700.
mode_t modeOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

// What stands in the data folder's parent besides the two data folders: a half-made copy.
QStringList leftovers(const Home& home) {
  // Hidden and System are included so that a temporary copy under a dot name, or a stray special
  // file, is seen as well.
  QStringList names = QDir(home.path(QStringLiteral(".local/share")))
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.removeAll(QStringLiteral("Nivalo"));
  names.removeAll(QStringLiteral("Quorvane"));
  return names;
}

// The id must be a valid chat id, since the parse result is dereferenced without a check. The
// dates are fixed so that summaries do not vary between runs.
ChatSummary chatSummary(const char* id, const QString& title) {
  return ChatSummary{*ChatId::parse(QLatin1String(id)), title, QStringLiteral("p"), QStringLiteral("Claude"), 0,
                     ChatDate{10}, ChatDate{10}, false};
}

// Opens its own store for each call, as a program start would, and drops it on return. Tests that
// look at the settings afterwards open another one on the same folder.
LegacyMigration::Outcome migrate(const Home& home, QStringList* log = nullptr) {
  UserDefaults defaults(QString::fromLatin1(UserDefaults::kAppDomain), home.settingsFolder());
  return LegacyMigration::run(home.locations(), defaults, [log](const QString& line) {
    if (log) log->append(line);
  });
}

TEST(LegacyMigrationTest, FolderCases) {
  struct Case {
    const char* name;
    std::function<void(Home&)> setUp;
    Folder folder;
    bool copiesFormer;  // the new folder ends up equal to the former one
  };
  const Case cases[] = {
      {"no former data", [](Home&) {}, Folder::none, false},
      {"former folder copied", [](Home& h) { h.formerData(); }, Folder::copied, true},
      {"new folder already present",
       [](Home& h) {
         h.formerData();
         h.writeFile(QStringLiteral(".local/share/Quorvane/findings.json"), "mine");
       },
       Folder::present, false},
      {"empty new folder already present",
       [](Home& h) {
         // Even an empty folder counts as present and stays empty. This differs from the retry
         // after a failed copy further down, where an existing folder is filled.
         h.formerData();
         QDir().mkpath(h.path(QStringLiteral(".local/share/Quorvane")));
       },
       Folder::present, false},
      {"a link in place of the former folder is not followed",
       [](Home& h) {
         h.writeFile(QStringLiteral("elsewhere/findings.json"), "not mine");
         QFile::link(h.path(QStringLiteral("elsewhere")), h.path(QStringLiteral(".local/share/Nivalo")));
       },
       Folder::none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    c.setUp(home);
    // Both snapshots are taken before the run, since one of the two is what the new folder must
    // hold afterwards: the former files where they are copied, else what was there already.
    const QMap<QString, QByteArray> newBefore = contents(home.path(QStringLiteral(".local/share/Quorvane")));
    const QMap<QString, QByteArray> former = contents(home.path(QStringLiteral(".local/share/Nivalo")));
    const bool formerIsLink = QFileInfo(home.path(QStringLiteral(".local/share/Nivalo"))).isSymLink();

    const LegacyMigration::Outcome outcome = migrate(home);

    // A run with nothing to copy still counts as run and sets the done flag below, so later starts
    // do not look again.
    EXPECT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.folder, c.folder);
    const QMap<QString, QByteArray> now = contents(home.path(QStringLiteral(".local/share/Quorvane")));
    EXPECT_EQ(now, c.copiesFormer ? former : newBefore);
    // The former folder is never changed, and no half-made copy stays behind.
    EXPECT_EQ(contents(home.path(QStringLiteral(".local/share/Nivalo"))), former);
    EXPECT_TRUE(leftovers(home).isEmpty()) << leftovers(home).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QFileInfo(home.path(QStringLiteral(".local/share/Nivalo"))).isSymLink(), formerIsLink);
    UserDefaults after(QString::fromLatin1(UserDefaults::kAppDomain), home.settingsFolder());
    EXPECT_EQ(after.object(kDone), QVariant(true));
  }
}

TEST(LegacyMigrationTest, CopyIsPrivateAndKeepsBytes) {
  Home home;
  home.formerData();
  ::chmod(QFile::encodeName(home.path(QStringLiteral(".local/share/Nivalo/findings.json"))).constData(), 0644);
  ::chmod(QFile::encodeName(home.path(QStringLiteral(".local/share/Nivalo/Chats"))).constData(), 0755);
  // The source now holds a file with mode 0644 and a folder with 0755, so the 0600 and 0700
  // expected below cannot come from copying the modes along.
  ASSERT_EQ(migrate(home).folder, Folder::copied);

  const QString copy = home.path(QStringLiteral(".local/share/Quorvane"));
  EXPECT_EQ(contents(copy).value(QStringLiteral("Chats/A.json")), QByteArray("\x00\x01\xff binary", 10));
  // The folders are named by hand because contents() returns files alone.
  for (const QString& folder : {copy, copy + QStringLiteral("/Chats"), copy + QStringLiteral("/Empty")})
    EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
  for (const QString& file : contents(copy).keys()) EXPECT_EQ(modeOf(copy + QLatin1Char('/') + file), 0600u) << file.toStdString();
}

TEST(LegacyMigrationTest, SpecialFilesAreSkippedUnopened) {
  Home home;
  home.formerData();
  const QString former = home.path(QStringLiteral(".local/share/Nivalo"));
  // A FIFO nobody writes to would block an opening read forever.
  ASSERT_EQ(::mkfifo(QFile::encodeName(former + QStringLiteral("/pipe")).constData(), 0600), 0);
  // Following this link would draw the whole file system into the copy.
  ASSERT_TRUE(QFile::link(QStringLiteral("/"), former + QStringLiteral("/root")));
  ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), former + QStringLiteral("/Chats/passwd")));
  // Bound through the folder's descriptor: the folder's own path, under a long TMPDIR, may not fit
  // in sun_path.
  const int chatsFolder = ::open(QFile::encodeName(former + QStringLiteral("/Chats")).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(chatsFolder, 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path through /proc/self/fd stays short however deep the temporary folder lies. It resolves
  // only while the descriptor is open, so chatsFolder is closed after bind().
  const QByteArray socketPath = "/proc/self/fd/" + QByteArray::number(chatsFolder) + "/sock";
  // Strictly less leaves room for the closing zero byte, which the zero-initialised address
  // supplies because memcpy() copies the text alone.
  ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(chatsFolder);
  // Looks through the ordinary path to make sure that the socket landed in the former folder.
  // Otherwise the test would pass without having one to skip.
  ASSERT_TRUE(QFileInfo(former + QStringLiteral("/Chats/sock")).exists());

  const LegacyMigration::Outcome outcome = migrate(home);
  ::close(sock);

  EXPECT_EQ(outcome.folder, Folder::copied);
  const QString copy = home.path(QStringLiteral(".local/share/Quorvane"));
  // Without System a copied FIFO or socket would be left out of the list and go unnoticed.
  const QStringList names = QDir(copy).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  // The pipe and both links are missing, yet the outcome is copied and not failed: skipping
  // special entries is no error. The empty folder does come along.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Chats"), QStringLiteral("Empty"), QStringLiteral("findings.json")}));
  const QStringList chats = QDir(copy + QStringLiteral("/Chats")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  EXPECT_EQ(chats, (QStringList{QStringLiteral("A.json"), QStringLiteral("index.json")}));
}

TEST(LegacyMigrationTest, FailedCopyLeavesNothingAndIsTriedAgain) {
  // The data folder's parent cannot take a new folder: a file stands where a folder is needed
  // (which stops root as well), or, for other users, a folder without write access.
  struct Case {
    const char* name;
    // Root may write in spite of mode 0500, so for root this case would not fail as expected and
    // is skipped.
    bool needsNonRoot;
    std::function<void(const QString& parent)> block;
    std::function<void(const QString& parent)> unblock;
  };
  const Case cases[] = {
      {"a file in place of the parent", false,
       [](const QString& parent) {
         QFile f(parent);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       [](const QString& parent) {
         QFile::remove(parent);
         QDir().mkpath(parent);
       }},
      {"a parent without write access", true,
       [](const QString& parent) {
         QDir().mkpath(parent);
         ::chmod(QFile::encodeName(parent).constData(), 0500);
       },
       [](const QString& parent) { ::chmod(QFile::encodeName(parent).constData(), 0700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && ::geteuid() == 0) continue;
    Home home;
    home.formerData();
    const QString parent = home.path(QStringLiteral("elsewhere"));
    // The target is moved out of .local/share because the former data lies there too, and blocking
    // that folder would hit the source as well.
    LegacyMigration::Locations where = home.locations();
    where.newData = parent + QStringLiteral("/Quorvane");
    c.block(parent);

    // One store serves both runs, so whatever the failed run leaves in it is there for the second,
    // as it would be for the next start.
    UserDefaults defaults(QString::fromLatin1(UserDefaults::kAppDomain), home.settingsFolder());
    QStringList log;
    const LegacyMigration::Outcome failed =
        LegacyMigration::run(where, defaults, [&log](const QString& line) { log.append(line); });
    EXPECT_EQ(failed.folder, Folder::failed);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_EQ(log.size(), 1);
    // The missing flag is what makes the second run below try the copy again.
    EXPECT_FALSE(defaults.contains(kDone));
    // In the first case the parent is a plain file and has nothing to list. In the second, mode
    // 0500 still allows reading, so a half-made copy would show.
    if (QFileInfo(parent).isDir()) {
      EXPECT_TRUE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    c.unblock(parent);
    const LegacyMigration::Outcome again = LegacyMigration::run(where, defaults, {});
    EXPECT_TRUE(again.ran);
    EXPECT_EQ(again.folder, Folder::copied);
    EXPECT_EQ(contents(*where.newData), contents(where.formerData));
    EXPECT_EQ(defaults.object(kDone), QVariant(true));
  }
}

// A start whose copy failed goes on and writes its own files (the chat archive) into the new
// data folder; the next start still copies what that folder lacks and keeps what it holds.
TEST(LegacyMigrationTest, RetryAfterAFailedCopyFillsTheFolderThatStartMadeAndMergesTheChatIndex) {
  Home home;
  home.formerData();
  // The former chats as the archive writes them.
  QFile::remove(home.path(QStringLiteral(".local/share/Nivalo/Chats/index.json")));
  // The made-up chat files give way to ones from ChatArchive, because merging needs an index that
  // can really be read. findings.json and the empty folder stay.
  QFile::remove(home.path(QStringLiteral(".local/share/Nivalo/Chats/A.json")));
  {
    const ChatSummary former = chatSummary("A0000000-0000-4000-8000-000000000001", QStringLiteral("former"));
    ChatArchive archive(home.path(QStringLiteral(".local/share/Nivalo/Chats")), [](const QString&) {});
    archive.save(former, {}, {former});
  }
  const QString parent = home.path(QStringLiteral("elsewhere"));
  LegacyMigration::Locations where = home.locations();
  where.newData = parent + QStringLiteral("/Quorvane");
  {
    QFile blocker(parent);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  UserDefaults defaults(QString::fromLatin1(UserDefaults::kAppDomain), home.settingsFolder());
  // The callback is empty here although this kind of failure writes a log line, so run() has to
  // test the callback before calling it.
  EXPECT_EQ(LegacyMigration::run(where, defaults, {}).folder, Folder::failed);

  // With the blocking file gone, the archive below can create the parent and the new data folder
  // itself.
  QFile::remove(parent);
  // A question asked meanwhile made a chat, and the index that lists it.
  const ChatSummary asked = chatSummary("B0000000-0000-4000-8000-000000000002", QStringLiteral("asked since"));
  {
    ChatArchive own(*where.newData + QStringLiteral("/Chats"), [](const QString&) {});
    own.save(asked, {}, {asked});
  }
  // Kept to show that the second run leaves the chat made in between byte for byte as it was.
  const QByteArray askedFile = contents(*where.newData).value(QStringLiteral("Chats/B0000000-0000-4000-8000-000000000002.json"));
  ASSERT_FALSE(askedFile.isEmpty());

  const LegacyMigration::Outcome again = LegacyMigration::run(where, defaults, {});
  // The new folder exists by now, which FolderCases reports as present. After a failed copy it is
  // filled instead.
  EXPECT_EQ(again.folder, Folder::copied);
  QMap<QString, QByteArray> expected = contents(where.formerData);
  expected.insert(QStringLiteral("Chats/B0000000-0000-4000-8000-000000000002.json"), askedFile);
  QMap<QString, QByteArray> copied = contents(*where.newData);
  // The index is the former one merged into the one made since: both chats, once each.
  copied.remove(QStringLiteral("Chats/index.json"));
  // The merged index has bytes that match neither side, so it is left out of the comparison and
  // checked by its titles below.
  expected.remove(QStringLiteral("Chats/index.json"));
  EXPECT_EQ(copied, expected);
  QStringList titles;
  for (const ChatSummary& s : ChatArchive(*where.newData + QStringLiteral("/Chats"), [](const QString&) {}, true).loadIndex())
    titles.append(s.title);
  // Sorted because the order of the chats in the index is not what is checked here.
  titles.sort();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("asked since"), QStringLiteral("former")}));
  EXPECT_TRUE(QFileInfo(*where.newData + QStringLiteral("/Empty")).isDir());
  // Files added to a folder that already exists get the same private mode as those of a whole
  // copy.
  EXPECT_EQ(modeOf(*where.newData + QStringLiteral("/Chats/A0000000-0000-4000-8000-000000000001.json")), mode_t(0600));
  EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Quorvane")});  // no half-made copy left beside it
  EXPECT_EQ(defaults.object(kDone), QVariant(true));
  // The mark for an unfinished folder must go once the copy succeeds, and the done flag takes
  // over.
  EXPECT_FALSE(defaults.contains(QString::fromLatin1(LegacyMigration::kFolderPendingKey)));

  // Done is done: a later start copies nothing more.
  EXPECT_FALSE(LegacyMigration::run(where, defaults, {}).ran);
}

TEST(LegacyMigrationTest, KeysAreMergedOnlyWhereAbsentKeepingTheirTypes) {
  Home home;
  // The 250 milliseconds show whether fractions of a second survive the way through the file.
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC);
  // Integer and Real hold the same number on purpose, so a store that wrote both as a plain 5
  // would lose the difference. RefreshInterval also exists in the new store, with another value.
  home.formerSettings({
      {QStringLiteral("Integer"), 5},
      {QStringLiteral("Real"), 5.0},
      {QStringLiteral("Flag"), true},
      {QStringLiteral("Text"), QStringLiteral("codex")},
      {QStringLiteral("List"), QVariantList{0, 2}},
      {QStringLiteral("Date"), date},
      {QStringLiteral("Bytes"), QByteArray("\x00\xfe", 2)},
      {QStringLiteral("RefreshInterval"), 5},
  });
  {
    UserDefaults mine(QString::fromLatin1(UserDefaults::kAppDomain), home.settingsFolder());
    mine.setObject(1, QStringLiteral("RefreshInterval"));
  }
  // The raw bytes are kept to compare at the end. The lambda returns a value, so it uses
  // EXPECT_TRUE, as ASSERT_TRUE works only in functions returning void.
  const QByteArray formerBytes = [&] {
    QFile f(home.locations().formerSettings);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }();

  const LegacyMigration::Outcome outcome = migrate(home);
  // Eight keys are written and RefreshInterval is already taken in the new store, which leaves
  // seven.
  EXPECT_EQ(outcome.importedKeys.size(), 7);

  // Read back from the file, as the next start would.
  UserDefaults after(QString::fromLatin1(UserDefaults::kAppDomain), home.settingsFolder());
  struct Expect {
    const char* key;
    QVariant value;
    // Checked apart from the value because QVariant compares numbers across types: 5 and 5.0 count
    // as equal. An int goes in and a LongLong comes back, hence the qlonglong values below.
    QMetaType::Type type;
  };
  const Expect expected[] = {
      {"Integer", qlonglong(5), QMetaType::LongLong},
      {"Real", 5.0, QMetaType::Double},
      {"Flag", true, QMetaType::Bool},
      {"Text", QStringLiteral("codex"), QMetaType::QString},
      {"List", QVariantList{qlonglong(0), qlonglong(2)}, QMetaType::QVariantList},
      {"Date", date, QMetaType::QDateTime},
      {"Bytes", QByteArray("\x00\xfe", 2), QMetaType::QByteArray},
      {"RefreshInterval", qlonglong(1), QMetaType::LongLong},  // the new product's own value stays
      {"migratedFromNivalo", true, QMetaType::Bool},
  };
  for (const Expect& e : expected) {
    const QVariant stored = after.object(QString::fromLatin1(e.key));
    EXPECT_EQ(stored.typeId(), int(e.type)) << e.key;
    EXPECT_EQ(stored, e.value) << e.key;
  }
  // Seven imported keys, the store's own RefreshInterval and the done flag make nine, so no other
  // key may be left behind.
  EXPECT_EQ(after.keys().size(), 9);
  QFile f(home.locations().formerSettings);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), formerBytes);
}

TEST(LegacyMigrationTest, DoneFlagStopsEverything) {
  Home home;
  home.formerData();
  home.formerSettings({{QStringLiteral("Text"), QStringLiteral("former")}});
  {
    UserDefaults mine(QString::fromLatin1(UserDefaults::kAppDomain), home.settingsFolder());
    // setObject() takes the value first and the key second. The inner scope ends this store before
    // migrate() opens its own on the same folder.
    mine.setObject(true, kDone);
  }
  const LegacyMigration::Outcome outcome = migrate(home);
  EXPECT_FALSE(outcome.ran);
  // Not even an empty folder may appear, although former data is there to be copied.
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral(".local/share/Quorvane"))));
  UserDefaults after(QString::fromLatin1(UserDefaults::kAppDomain), home.settingsFolder());
  // The former settings held this key, so its absence shows that the flag stops the import as well
  // as the copy.
  EXPECT_FALSE(after.contains(QStringLiteral("Text")));
}

TEST(LegacyMigrationTest, UnreadableFormerSettingsStayByteIdentical) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // Three ways to be unreadable: JSON cut off in the middle, well-formed JSON with version 7
  // instead of 1, and an array where an object is needed.
  const Case cases[] = {
      {"not JSON", "{\"version\":1,\"values\":{\"A\":"},
      {"another version", "{\"version\":7,\"values\":{\"A\":1}}"},
      {"not an object", "[1,2,3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    home.writeFile(QStringLiteral(".config/Nivalo/com.velkaris.nivalo.json"), c.bytes);
    QStringList log;
    const LegacyMigration::Outcome outcome = migrate(home, &log);
    EXPECT_TRUE(outcome.formerSettingsUnreadable);
    EXPECT_TRUE(outcome.importedKeys.isEmpty());
    EXPECT_EQ(log.size(), 1);
    // The folder may hold the one file and nothing else, so a backup or a renamed copy beside it
    // would fail the test.
    const QStringList folder = QDir(home.path(QStringLiteral(".config/Nivalo"))).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(folder, QStringList{QStringLiteral("com.velkaris.nivalo.json")});
    QFile f(home.locations().formerSettings);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.bytes);
  }
}

TEST(LegacyMigrationTest, FormerSettingsFifoDoesNotBlock) {
  Home home;
  QDir().mkpath(home.path(QStringLiteral(".config/Nivalo")));
  // Nothing ever writes to this FIFO, so a plain blocking open would hang the test instead of
  // failing it. The migration has to report the settings as unreadable and return.
  ASSERT_EQ(::mkfifo(QFile::encodeName(home.locations().formerSettings).constData(), 0600), 0);
  const LegacyMigration::Outcome outcome = migrate(home);
  EXPECT_TRUE(outcome.formerSettingsUnreadable);
  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(home.locations().formerSettings).constData(), &info), 0);
  // Still a FIFO afterwards, so the entry was neither removed nor replaced by a regular file.
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
