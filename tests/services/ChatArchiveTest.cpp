/*
 * Runs ChatArchive against a real temporary folder and judges it by three things: what its reads
 * return, the exact bytes and modes on disk, and the lines it logs. Tests seed the folder with raw
 * files, or go through save, update and remove, and then read back through the same archive or a
 * second one. Writes are queued, so the disk is inspected after a flush, after a read on the same
 * archive, or once the archive is destroyed. The writer hook, the file size cap and the stored
 * notices belong to the whole process, so the tests that touch them put them back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "models/ChatId.h"
#include "services/ChatArchive.h"
#include "platform/PrivateFiles.h"
#include "platform/StoredFileNotices.h"
#include "services/ChatWrites.h"
#include "support/TestSupport.h"

namespace {

using Status = ChatArchive::ReadStatus;

// Serves both as the fixture's file name under chats/ and as the chat's file name in the archive
// folder; the two must agree because a chat file is recognised by the id in its name.
const QString kFixtureId = QStringLiteral("0F1E2D3C-4B5A-4968-8776-655443322110");

// Googletest builds a new instance for each test, so neither the folder nor the collected lines
// carry over from one test to the next.
class ChatArchiveTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works with the path of a
  // folder that could not be made.
  void SetUp() override { ASSERT_TRUE(temp_.isValid()); }

  // A subfolder that nobody has created yet, so a test can start with no archive folder at all and
  // check that reading does not make one.
  QString folder() const { return temp_.path() + QStringLiteral("/Chats"); }
  QString path(const QString& name) const { return folder() + QLatin1Char('/') + name; }

  // The archive may log from its own thread while the test reads, hence the lock. The returned
  // function holds a pointer to the fixture, so an archive must be gone before the fixture is;
  // archives local to a test body meet that.
  LogSink sink() {
    return [this](const QString& line) {
      QMutexLocker lock(&mutex_);
      lines_.append(line);
    };
  }
  // Hands out a copy taken under the lock, so the caller can compare it while logging goes on.
  // Tests clear lines_ directly, without the lock, and therefore do so when the archive has no
  // work queued: after a blocking read, a flush or its destruction.
  QStringList lines() {
    QMutexLocker lock(&mutex_);
    return lines_;
  }
  // Uses the constructor and not ChatArchive::open, whose lock admits one holder at a time. That
  // lets a test look at the folder through a second archive while the first is still alive.
  std::unique_ptr<ChatArchive> archive(bool readOnly = false) {
    return std::make_unique<ChatArchive>(folder(), sink(), readOnly);
  }

  // A file that is missing or cannot be opened gives the same empty array as an empty file, so
  // comparing with non-empty content also proves that the file exists.
  static QByteArray bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Writes behind the archive's back, replacing what was there. The ASSERT returns from this
  // helper alone: the calling test goes on after a failed open, though it is marked as failed.
  void put(const QString& name, const QByteArray& content) {
    QDir().mkpath(folder());
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
  }
  void putFixtureChat(const QString& name = kFixtureId + QStringLiteral(".json")) {
    put(name, bytes(testsupport::fixture(QStringLiteral("chats/") + kFixtureId + QStringLiteral(".json"))));
  }

  // Both dates get the same value, and the fixed fields match the literals in chatFile, so a
  // summary read back from such a file equals the one it was made from. The id is dereferenced
  // unchecked and must therefore parse.
  static ChatSummary summary(const char* id, double updated, const QString& title = QStringLiteral("t")) {
    return ChatSummary{*ChatId::parse(QLatin1String(id)), title, QStringLiteral("p"), QStringLiteral("Claude"), 1,
                       ChatDate{updated}, ChatDate{updated}, false};
  }
  // One user turn with a fixed id and date, so two calls with the same question compare equal and
  // a stored turn can be checked against a fresh call.
  static QList<ChatMessage> turns(const QString& question) {
    return {ChatMessage{*ChatId::parse(QStringLiteral("0B8E1D2C-3F4A-4B5C-8D6E-7F8091A2B3C4")), ChatMessage::Role::user,
                        question, ChatDate{1.25}, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  }
  // Folds membership and order into one string: "b,a" fails for a missing chat, an extra one or a
  // different order.
  static QString titles(const QList<ChatSummary>& list) {
    QStringList out;
    for (const ChatSummary& s : list) out.append(s.title);
    return out.join(QLatin1Char(','));
  }
  // System and Hidden are included so that FIFOs, dangling links and dot files left behind by a
  // write would show up too. Sorting by name makes the result comparable with a literal list.
  QStringList entries() const {
    return QDir(folder()).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir temp_;
  QMutex mutex_;
  QStringList lines_;
};

// Already in the upper-case form the archive writes, so a file name made from one of these is the
// canonical one. The differing first letter keeps the log lines easy to tell apart.
const char* const kA = "A0000000-0000-4000-8000-000000000001";
const char* const kB = "B0000000-0000-4000-8000-000000000002";
const char* const kC = "C0000000-0000-4000-8000-000000000003";

// Builds the stored form by hand, compact and with sorted keys, so tests do not depend on the
// archive's own writer for their input. The title goes in unescaped and must hold no quote or
// backslash; dates keep six significant digits, QByteArray::number's default. Passing 2 as version
// gives a file the archive must not accept.
QByteArray chatFile(const ChatSummary& s, const char* messages = "[]", int version = 1) {
  return QByteArray(R"({"messages":)") + messages + R"(,"summary":{"createdAt":)" + QByteArray::number(s.createdAt.seconds) +
         R"(,"id":")" + ChatId::text(s.id).toLatin1() + R"(","pinned":false,"preview":"p","provider":"Claude",)" +
         R"("questionCount":1,"title":")" + s.title.toUtf8() + R"(","updatedAt":)" +
         QByteArray::number(s.updatedAt.seconds) + R"(},"version":)" + QByteArray::number(version) + "}";
}

// Follows a folder from absent to first save: the three checks after the reads show that reading
// neither creates the folder nor logs anything about its absence.
TEST_F(ChatArchiveTest, MissingFolderIsEmptyUntilTheFirstSavePrivately) {
  auto chats = archive();
  EXPECT_TRUE(chats->loadIndex().isEmpty());
  EXPECT_TRUE(chats->searchTexts().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(folder()));
  EXPECT_TRUE(lines().isEmpty());

  const ChatSummary a = summary(kA, 10, QStringLiteral("first"));
  chats->save(a, turns(QStringLiteral("what/why")), {a});
  // A read queued after the save sees it without waiting for anything else.
  const auto loaded = chats->load(a.id);
  EXPECT_EQ(loaded.status, Status::loaded);
  ASSERT_TRUE(loaded.messages);
  EXPECT_EQ(*loaded.messages, turns(QStringLiteral("what/why")));
  EXPECT_EQ(chats->loadIndex(), QList<ChatSummary>{a});

  // The mask strips the file type bits, leaving the permissions: the folder must be open to its
  // owner alone, and so must both files in it.
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (const QString& name : {QStringLiteral("index.json"), QLatin1String(kA) + QStringLiteral(".json")}) {
    ASSERT_EQ(::stat(QFile::encodeName(path(name)).constData(), &info), 0) << name.toStdString();
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
  }
  // Compact, keys sorted at every level, ids in upper case.
  EXPECT_EQ(bytes(path(QStringLiteral("index.json"))),
            QByteArray(R"({"chats":[{"createdAt":10,"id":"A0000000-0000-4000-8000-000000000001","pinned":false,)"
                       R"("preview":"p","provider":"Claude","questionCount":1,"title":"first","updatedAt":10}],"version":1})"));
  // Only the start is compared, enough to show the key order and that the slash of "what/why" is
  // stored escaped.
  EXPECT_TRUE(bytes(path(QLatin1String(kA) + QStringLiteral(".json")))
                  .startsWith(R"({"messages":[{"id":"0B8E1D2C-3F4A-4B5C-8D6E-7F8091A2B3C4","role":"user","text":"what\/why",)"));
  EXPECT_TRUE(lines().isEmpty());
}

// With no index.json present, loadIndex has to rebuild the list from the chat file. The chat is
// then rewritten two ways, by save from summary and turns and by update from the summary with the
// stored turns kept; identical bytes mean neither way loses or reorders a field.
TEST_F(ChatArchiveTest, StoredChatRoundTripsToIdenticalBytes) {
  putFixtureChat();
  const QByteArray original = bytes(path(kFixtureId + QStringLiteral(".json")));
  auto chats = archive();
  const QList<ChatSummary> index = chats->loadIndex();
  ASSERT_EQ(index.size(), 1);
  const auto loaded = chats->load(index[0].id);
  ASSERT_TRUE(loaded.messages);
  chats->save(index[0], *loaded.messages, index);
  chats->update(index, index);
  chats->flush();
  EXPECT_EQ(bytes(path(kFixtureId + QStringLiteral(".json"))), original);
}

// While a rebuild is under way the caller knows only its own new chats, so the lists it hands in
// are incomplete. The archive has to merge them with what the rebuild found until a list arrives
// that names those chats as well.
TEST_F(ChatArchiveTest, AnIndexRebuiltInTheBackgroundKeepsItsChatsThroughWritesHandedInMeanwhile) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a")), b = summary(kB, 30, QStringLiteral("b")),
                    c = summary(kC, 20, QStringLiteral("c"));
  put(QLatin1String(kA) + QStringLiteral(".json"), chatFile(a));
  put(QLatin1String(kB) + QStringLiteral(".json"), chatFile(b));
  auto chats = archive();
  QMutex mutex;
  std::optional<QList<ChatSummary>> handed;
  // The call returns nothing because there is no index to read; the rebuilt list comes later
  // through the callback, which may run on another thread, hence the mutex around handed.
  const std::optional<QList<ChatSummary>> stored = chats->loadIndexOrRebuild([&](const QList<ChatSummary>& index) {
    QMutexLocker lock(&mutex);
    handed = index;
  });
  EXPECT_FALSE(stored);
  // A chat begun before the caller has the rebuilt index: its write lists only itself.
  chats->save(c, turns(QStringLiteral("new")), {c});
  // Waits for the queued work, after which the callback must have run and the merged index must be
  // on disk.
  chats->flush();
  {
    QMutexLocker lock(&mutex);
    ASSERT_TRUE(handed);
    EXPECT_EQ(titles(*handed), QStringLiteral("b,a"));
  }
  // Reads through a separate read-only archive, so the answer comes from the files and not from
  // what the first archive remembers, and looking changes nothing.
  const auto onDisk = [this] { return titles(archive(true)->loadIndex()); };
  // The save listed c alone, yet a and b are kept, and the new chat is placed by date: b at 30, c
  // at 20, a at 10.
  EXPECT_EQ(onDisk(), QStringLiteral("b,c,a"));
  // A rebuilt chat removed meanwhile stays removed.
  chats->remove({a.id}, {c});
  chats->flush();
  // The removal also listed c alone; b survives because the caller has still not shown that it
  // knows about it.
  EXPECT_EQ(onDisk(), QStringLiteral("b,c"));
  // Once an index lists them all, it is written as it is given.
  chats->update({}, {b, c});
  chats->flush();
  // The file of b is still in the folder, but the list before this one named both chats, so
  // leaving b out now counts as intended.
  chats->update({}, {c});
  chats->flush();
  EXPECT_EQ(onDisk(), QStringLiteral("c"));
  // An index that can be read is handed back at once.
  EXPECT_EQ(titles(chats->loadIndexOrRebuild([](const QList<ChatSummary>&) { ADD_FAILURE(); }).value()), QStringLiteral("c"));
}

// Covers both reasons for a rebuild, no index and an index of another version. The chats come out
// by date, b at 30 before a at 10, and not in the order of their ids.
TEST_F(ChatArchiveTest, RebuildsAMissingOrForeignVersionIndexNewestFirst) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a")), b = summary(kB, 30, QStringLiteral("b")),
                    c = summary(kC, 20, QStringLiteral("c"));
  put(QLatin1String(kA) + QStringLiteral(".json"), chatFile(a));
  put(QLatin1String(kB) + QStringLiteral(".json"), chatFile(b));
  put(QLatin1String(kC) + QStringLiteral(".json"), chatFile(c, "[]", 2));  // another version: not a chat

  {
    auto chats = archive();
    EXPECT_EQ(titles(chats->loadIndex()), QStringLiteral("b,a"));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("Chat C0000000-0000-4000-8000-000000000003 is corrupt; skipping it"),
                                    QStringLiteral("Moved C0000000-0000-4000-8000-000000000003.json aside to "
                                                   "C0000000-0000-4000-8000-000000000003.json.bad")}));
    EXPECT_TRUE(bytes(path(QStringLiteral("index.json"))).endsWith(R"(],"version":1})"));
  }
  lines_.clear();
  // The file of c was moved aside in the first round, so this round has just a and b to find and
  // the first log line is about the index.
  put(QStringLiteral("index.json"), R"({"chats":[],"version":2})");
  {
    auto chats = archive();
    EXPECT_EQ(titles(chats->loadIndex()), QStringLiteral("b,a"));
    EXPECT_EQ(lines().value(0), QStringLiteral("index.json is unreadable; rebuilding it from the chat files"));
    EXPECT_TRUE(bytes(path(QStringLiteral("index.json"))).endsWith(R"(],"version":1})"));
    // The unreadable index is kept beside the new one.
    EXPECT_EQ(bytes(path(QStringLiteral("index.json.bad"))), QByteArray(R"({"chats":[],"version":2})"));
  }
}

// The broken indexes are of four kinds: another version, not JSON, no list of chats, and an entry
// that is no summary. With no chat file to rebuild from, replacing the index would trade its
// content for an empty list, so it must stay byte for byte.
TEST_F(ChatArchiveTest, EmptyRebuildLeavesAnUnreadableIndexUntouched) {
  for (const QByteArray& broken : {QByteArray(R"({"chats":[],"version":2})"), QByteArray("{not json"),
                                   QByteArray(R"({"version":1})"), QByteArray(R"({"chats":[{"id":"x"}],"version":1})")}) {
    lines_.clear();
    put(QStringLiteral("index.json"), broken);
    auto chats = archive();
    EXPECT_TRUE(chats->loadIndex().isEmpty());
    EXPECT_EQ(lines(), QStringList{QStringLiteral("index.json is unreadable; rebuilding it from the chat files")});
    EXPECT_EQ(bytes(path(QStringLiteral("index.json"))), broken);
  }
}

TEST_F(ChatArchiveTest, IndexEntriesWithoutFilesAndRepeatedIdsAreDropped) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a")), b = summary(kB, 30, QStringLiteral("b")),
                    c = summary(kC, 20, QStringLiteral("c"));
  put(QLatin1String(kA) + QStringLiteral(".json"), chatFile(a));
  put(QLatin1String(kC) + QStringLiteral(".json"), chatFile(c));
  {
    // The inner scope destroys the writer, which completes its queued write before the log and the
    // index are looked at.
    auto writer = archive();
    ChatSummary again = a;
    // A different title on the repeated id shows which of the two entries was kept.
    again.title = QStringLiteral("a again");
    writer->update({}, {a, b, c, again});
  }
  EXPECT_EQ(lines(), QStringList());  // an update with nothing changed writes only the index

  auto chats = archive();
  // From the stored a, b, c, "a again", the last goes as a repeat and b goes because it has no
  // file, which leaves a and c.
  EXPECT_EQ(titles(chats->loadIndex()), QStringLiteral("a,c"));  // stored order, not date order
  EXPECT_EQ(lines(), (QStringList{QStringLiteral("index.json lists chat A0000000-0000-4000-8000-000000000001 more than once; "
                                                 "keeping the first entry"),
                                  QStringLiteral("Dropped 1 index entries with no chat file")}));
  lines_.clear();
  EXPECT_EQ(titles(chats->loadIndex()), QStringLiteral("a,c"));  // rewritten: nothing left to drop
  EXPECT_TRUE(lines().isEmpty());
}

// A readable index decides what is listed; files it does not name trigger no rebuild. Each archive
// here lives for one statement, so the first one's write has landed before the second reads.
TEST_F(ChatArchiveTest, ChatsTheIndexDoesNotNameStayInvisible) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a")), b = summary(kB, 30, QStringLiteral("b"));
  put(QLatin1String(kA) + QStringLiteral(".json"), chatFile(a));
  put(QLatin1String(kB) + QStringLiteral(".json"), chatFile(b));
  archive()->update({}, {a});
  EXPECT_EQ(titles(archive()->loadIndex()), QStringLiteral("a"));
}

// A chat file or index past the size limit is not read whole (one of 200 MB took ten seconds
// and 2 GB); the chat stays listed and its file where it is.
TEST_F(ChatArchiveTest, OversizedFilesAreNotRead) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  const QString name = QLatin1String(kA) + QStringLiteral(".json");
  // The padding alone equals the limit, so the chat's own bytes push the file over it. As the
  // content would still parse, size is the one possible reason for refusing it.
  const QByteArray padded = chatFile(a) + QByteArray(64 * 1024 * 1024, ' ');  // still valid JSON
  put(name, padded);
  auto chats = archive();
  const auto loaded = chats->load(a.id);
  // Unreadable and not corrupt: a corrupt chat would be moved aside, while this one must keep its
  // name and size.
  EXPECT_EQ(loaded.status, Status::unreadable);
  EXPECT_EQ(lines().value(0),
            QStringLiteral("Chat A0000000-0000-4000-8000-000000000001 is larger than 64 MB; it was left as it is"));
  EXPECT_EQ(QFileInfo(path(name)).size(), padded.size());

  lines_.clear();
  put(QStringLiteral("index.json"), QByteArray());
  // Extends the empty file to 65 MB without writing data. Unlike a chat, an oversized index is
  // moved aside, since the chat file, small again by the next line, allows a rebuild.
  ASSERT_EQ(::truncate(QFile::encodeName(path(QStringLiteral("index.json"))).constData(), 65LL * 1024 * 1024), 0);
  put(name, chatFile(a));
  EXPECT_EQ(titles(archive()->loadIndex()), QStringLiteral("a"));
  EXPECT_EQ(lines().value(0), QStringLiteral("index.json is larger than 64 MB; rebuilding it from the chat files"));
  EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("index.json.bad"))));
}

// Damage of any of these kinds must end the same way: status corrupt, no turns, one message, and
// the original bytes kept under the .bad name.
TEST_F(ChatArchiveTest, DamagedChatFilesAreMovedAsideMissingOnesReported) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  struct Case {
    const char* name;
    QByteArray content;
  };
  // The bytes that are not JSON start with a zero, so their length is given; without it the array
  // would end up empty. The last case is well formed but sits under the id of kA with the summary
  // of kB.
  const Case corrupt[] = {
      {"version 2", chatFile(a, "[]", 2)},
      {"no messages", R"({"summary":{},"version":1})"},
      {"a bad turn", chatFile(a, R"([{"id":"0B8E1D2C-3F4A-4B5C-8D6E-7F8091A2B3C4","role":"robot","text":"","timestamp":1}])")},
      {"not JSON", QByteArray("\x00\xff{", 3)},
      {"another chat's summary", chatFile(summary(kB, 10))},
  };
  const QString name = QLatin1String(kA) + QStringLiteral(".json");
  for (const Case& c : corrupt) {
    // Starts each case without the .bad file of the one before, which could otherwise satisfy the
    // check on the file moved aside.
    QDir(folder()).removeRecursively();
    lines_.clear();
    put(name, c.content);
    auto chats = archive();
    const auto loaded = chats->load(a.id);
    EXPECT_EQ(loaded.status, Status::corrupt) << c.name;
    EXPECT_FALSE(loaded.messages) << c.name;
    EXPECT_EQ(lines().value(0), QStringLiteral("Chat A0000000-0000-4000-8000-000000000001 is corrupt; skipping it")) << c.name;
    EXPECT_FALSE(QFileInfo::exists(path(name))) << c.name;
    EXPECT_EQ(bytes(path(name + QStringLiteral(".bad"))), c.content) << c.name;
  }

  lines_.clear();
  EXPECT_EQ(archive()->load(*ChatId::parse(QLatin1String(kC))).status, Status::missing);
  EXPECT_EQ(lines(), QStringList{QStringLiteral("Chat C0000000-0000-4000-8000-000000000003 has no readable file")});

  // A read-only archive reports the same but moves nothing.
  lines_.clear();
  put(name, "{");
  EXPECT_EQ(archive(true)->load(a.id).status, Status::corrupt);
  EXPECT_EQ(bytes(path(name)), QByteArray("{"));
}

TEST_F(ChatArchiveTest, OtherReadErrorsKeepTheChat) {
  // Larger than any chat; sparse, so it costs no disk.
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  const QString name = QLatin1String(kA) + QStringLiteral(".json");
  put(name, QByteArray());
  ASSERT_EQ(::truncate(QFile::encodeName(path(name)).constData(), 300LL * 1024 * 1024), 0);
  // Writes an index naming the chat without touching its file, because the list of changed chats
  // is empty.
  archive()->update({}, {a});
  lines_.clear();

  auto chats = archive();
  EXPECT_EQ(chats->load(a.id).status, Status::unreadable);
  EXPECT_EQ(lines(), QStringList{QStringLiteral(
                         "Chat A0000000-0000-4000-8000-000000000001 is larger than 64 MB; it was left as it is")});
  EXPECT_TRUE(QFileInfo::exists(path(name)));
  // The chat stays in the list although it cannot be loaded: its file exists, and that is what the
  // index entry needs.
  EXPECT_EQ(titles(chats->loadIndex()), QStringLiteral("a"));
}

// Puts a link at one chat's name, a FIFO at another's and a link at the index. The links lead to a
// valid chat, so following one would show as a successful load; opening the FIFO for reading in
// the ordinary way would hang, as nobody writes to it.
TEST_F(ChatArchiveTest, LinksAndFifosAreNeverFollowedOrWaitedOn) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  const QString name = QLatin1String(kA) + QStringLiteral(".json");
  const QString outside = temp_.path() + QStringLiteral("/outside.json");
  {
    // The block closes the file, so its content is on disk before the archive runs and before it
    // is compared below.
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(chatFile(a));
  }
  QDir().mkpath(folder());
  ASSERT_TRUE(QFile::link(outside, path(name)));
  ASSERT_EQ(::mkfifo(QFile::encodeName(path(QLatin1String(kB) + QStringLiteral(".json"))).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(outside, path(QStringLiteral("index.json"))));

  auto chats = archive();
  EXPECT_EQ(chats->load(a.id).status, Status::corrupt);
  EXPECT_EQ(chats->load(*ChatId::parse(QLatin1String(kB))).status, Status::corrupt);
  chats->save(a, turns(QStringLiteral("q")), {a});
  chats->flush();
  // The file outside the folder was never written through the link.
  EXPECT_EQ(bytes(outside), chatFile(a));
  // The save put a regular file in the link's place instead of writing to what the link pointed
  // at.
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("index.json"))).isFile());
  EXPECT_FALSE(QFileInfo(path(QStringLiteral("index.json"))).isSymLink());
  EXPECT_EQ(chats->load(a.id).status, Status::loaded);
}

TEST_F(ChatArchiveTest, OnlyChatIdNamesAreEverTakenForChats) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  const QByteArray content = chatFile(a);
  // Each name misses the accepted form in one respect: no id, an id cut short, braces, an
  // upper-case extension, mixed case, no hyphens. All hold a valid chat, so the name alone must
  // rule them out.
  for (const QString& name : {QStringLiteral("index.json"), QStringLiteral("A0000000-0000-4000-8000.json"),
                              QStringLiteral("{A0000000-0000-4000-8000-000000000001}.json"),
                              QStringLiteral("A0000000-0000-4000-8000-000000000001.JSON"),
                              QStringLiteral("a0000000-0000-4000-8000-00000000000A.json"),
                              QStringLiteral("A0000000000040008000000000000001.json")})
    put(name, content);
  auto chats = archive();
  EXPECT_TRUE(chats->searchTexts().isEmpty());
  EXPECT_TRUE(chats->loadIndex().isEmpty());
  EXPECT_EQ(chats->load(a.id).status, Status::missing);
}

// An id wholly in lower case is accepted, unlike the mixed case above. Rewriting the chat has to
// leave one file under the upper-case name; a second one in lower case would be the same chat
// twice.
TEST_F(ChatArchiveTest, LowerCaseFileNamesAreFoundAndWrittenBackCanonically) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  const QString lower = QString::fromLatin1(kA).toLower() + QStringLiteral(".json");
  put(lower, chatFile(a, R"([{"id":"0B8E1D2C-3F4A-4B5C-8D6E-7F8091A2B3C4","role":"user","text":"hello","timestamp":1}])"));
  auto chats = archive();
  EXPECT_EQ(titles(chats->loadIndex()), QStringLiteral("a"));
  EXPECT_EQ(chats->searchTexts().value(a.id), QStringLiteral("hello"));
  ChatSummary renamed = a;
  renamed.title = QStringLiteral("renamed");
  chats->update({renamed}, {renamed});
  chats->flush();
  EXPECT_EQ(entries(), (QStringList{QStringLiteral("A0000000-0000-4000-8000-000000000001.json"), QStringLiteral("index.json")}));
  EXPECT_EQ(chats->load(a.id).messages.value().value(0).text, QStringLiteral("hello"));
}

TEST_F(ChatArchiveTest, UpdateAndRemoveLogWhatTheyCannotDoAndStillWriteTheIndex) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a")), b = summary(kB, 20, QStringLiteral("b"));
  auto chats = archive();
  chats->save(a, turns(QStringLiteral("q")), {a});
  // The chat b was never saved, so both this update and the removal after it fail for b. Each logs
  // its own line, in the order queued, and still writes the index it was given.
  chats->update({b}, {a, b});
  chats->remove({b.id}, {a});
  chats->flush();
  EXPECT_EQ(lines(), (QStringList{QStringLiteral("Chat B0000000-0000-4000-8000-000000000002 has no readable file"),
                                  QStringLiteral("Could not delete chat B0000000-0000-4000-8000-000000000002: ") +
                                      QString::fromLocal8Bit(std::strerror(ENOENT))}));
  EXPECT_EQ(titles(chats->loadIndex()), QStringLiteral("a"));

  ChatSummary pinned = a;
  pinned.pinned = true;
  chats->update({pinned}, {pinned});
  // No flush is needed: the read is queued behind the update and sees its result.
  EXPECT_TRUE(chats->loadIndex().value(0).pinned);
  EXPECT_EQ(chats->load(a.id).messages.value(), turns(QStringLiteral("q")));  // the turns survive the rewrite

  chats->remove({a.id}, {});
  EXPECT_EQ(chats->load(a.id).status, Status::missing);
  EXPECT_EQ(entries(), QStringList{QStringLiteral("index.json")});
  // Removing the last chat leaves an index with an empty list, not a folder without an index,
  // which would call for a rebuild.
  EXPECT_EQ(bytes(path(QStringLiteral("index.json"))), QByteArray(R"({"chats":[],"version":1})"));
}

TEST_F(ChatArchiveTest, AFolderAtTheIndexPathFailsOnlyTheIndexWrite) {
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  auto chats = archive();
  chats->save(a, turns(QStringLiteral("old")), {a});
  chats->flush();

  // A folder where the index should be: no file can replace it, whoever runs the test.
  ASSERT_TRUE(QFile::remove(path(QStringLiteral("index.json"))));
  ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("index.json"))));
  lines_.clear();
  chats->save(a, turns(QStringLiteral("new")), {a});
  chats->flush();
  // Exactly one line: the chat file was written without complaint, and the index write alone
  // failed.
  ASSERT_EQ(lines().size(), 1);
  EXPECT_TRUE(lines()[0].startsWith(QStringLiteral("Could not write ") + path(QStringLiteral("index.json")) +
                                    QStringLiteral(": ")))
      << lines()[0].toStdString();
  // Removing a folder this way works only while it is empty, so this also shows that nothing was
  // left inside it.
  ASSERT_TRUE(QDir().rmdir(path(QStringLiteral("index.json"))));
}

TEST_F(ChatArchiveTest, AReadOnlyFolderKeepsThePreviousFiles) {
  // The folder's own mode is what counts, so root leaves it alone too.
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  auto chats = archive();
  chats->save(a, turns(QStringLiteral("old")), {a});
  chats->flush();
  const QByteArray before = bytes(path(QLatin1String(kA) + QStringLiteral(".json")));
  lines_.clear();
  // Without write permission no file can be created or renamed in the folder, although the files
  // in it remain readable.
  ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0500), 0);
  chats->save(a, turns(QStringLiteral("newer")), {a});
  // Must come before the mode is restored; otherwise the queued save could run in a writable
  // folder and succeed.
  chats->flush();
  ::chmod(QFile::encodeName(folder()).constData(), 0700);
  EXPECT_EQ(bytes(path(QLatin1String(kA) + QStringLiteral(".json"))), before);
  // The index waits for the chat, so it never previews what the chat file lacks.
  ASSERT_EQ(lines().size(), 1);
  EXPECT_TRUE(lines()[0].startsWith(QStringLiteral("Could not write ") + path(QLatin1String(kA) + QStringLiteral(".json: "))));
  ASSERT_TRUE(ChatWrites::firstFailure(folder()).has_value());
  // The failure kept for the folder is the same text that was logged.
  EXPECT_EQ(*ChatWrites::firstFailure(folder()), lines()[0]);
}

// A full disk: the chat that could not be written keeps its answer in memory, is said with the
// system's reason, and is written with the next change; the index never runs ahead of it.
TEST_F(ChatArchiveTest, AFailedWriteIsKeptSaidAndWrittenAgain) {
  // Atomic because the writer may run on the archive's thread while the test flips it. It is
  // declared before the archive and so outlives it.
  std::atomic<bool> full = false;
  // Stands in for the real writer: it passes the data through while full is false, and otherwise
  // reports ENOSPC through both outputs without touching the file. Either output pointer may be
  // null.
  ChatWrites::setWriterForTests([&full](const QString& file, const QByteArray& data, QString* error, int* number) {
    if (!full) return PrivateFiles::writeAtomically(file, data, error, PrivateFiles::Folder::own, number);
    if (number) *number = ENOSPC;
    if (error) *error = QString::fromLocal8Bit(std::strerror(ENOSPC));
    return false;
  });
  // Puts the normal writer back even when an ASSERT leaves the test early. Being declared before
  // the archive, it is destroyed after it, so the archive's last writes still go through the hook.
  struct Restore {
    ~Restore() { ChatWrites::setWriterForTests({}); }
  } restore;
  StoredFileNotices::clear();
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  const ChatSummary b = summary(kB, 20, QStringLiteral("b"));
  QList<ChatMessage> answeredTurns = turns(QStringLiteral("q"));
  answeredTurns.append(ChatMessage{*ChatId::parse(QStringLiteral("1B8E1D2C-3F4A-4B5C-8D6E-7F8091A2B3C4")),
                                   ChatMessage::Role::assistant, QStringLiteral("the answer"), ChatDate{2.5},
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  auto chats = archive();
  chats->save(a, turns(QStringLiteral("q")), {a});
  chats->flush();
  const QString chatFile = path(QLatin1String(kA) + QStringLiteral(".json"));
  const QByteArray chatBefore = bytes(chatFile);
  const QByteArray indexBefore = bytes(path(QStringLiteral("index.json")));

  full = true;
  ChatSummary answered = a;
  // Makes the new index differ from the old one, so an index written ahead of its chat would be
  // caught by the byte comparison below.
  answered.preview = QStringLiteral("the answer");
  chats->save(answered, answeredTurns, {answered});
  chats->flush();
  EXPECT_EQ(bytes(chatFile), chatBefore);
  EXPECT_EQ(bytes(path(QStringLiteral("index.json"))), indexBefore);
  const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
  EXPECT_EQ(ChatWrites::firstFailure(folder()), QStringLiteral("Could not write %1: %2").arg(chatFile, reason));
  // The notice must name the file and the reason; the rest of its wording is left open.
  bool said = false;
  for (const QString& notice : StoredFileNotices::notices())
    said = said || (notice.contains(chatFile) && notice.contains(reason));
  EXPECT_TRUE(said) << StoredFileNotices::notices().join(QLatin1Char('\n')).toStdString();
  // Read back as it was meant to be written, not as the disk has it.
  EXPECT_EQ(chats->load(a.id).messages.value(), answeredTurns);

  full = false;
  // This save concerns b, yet it must also write the turns of a that are still held in memory.
  chats->save(b, turns(QStringLiteral("other")), {b, answered});
  chats->flush();
  // A fresh archive has nothing in memory, so what it returns was really written to disk.
  ChatArchive reader(folder(), [](const QString&) {}, true);
  EXPECT_EQ(reader.load(a.id).messages.value(), answeredTurns);
  const QList<ChatSummary> index = reader.loadIndex();
  ASSERT_EQ(index.size(), 2);
  // The index keeps the order it was given, b and then a, so the answered chat is at position 1.
  EXPECT_EQ(index.value(1).preview, QStringLiteral("the answer"));
  StoredFileNotices::clear();
}

// The lock lasts as long as the archive that open returned: a second open fails while the first is
// alive and succeeds after the reset. Opening also creates the folder, already private to its
// owner.
TEST_F(ChatArchiveTest, ASecondInstanceGetsNoLock) {
  auto first = ChatArchive::open(folder(), sink());
  ASSERT_TRUE(first);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  EXPECT_FALSE(ChatArchive::open(folder(), sink()));
  ASSERT_EQ(lines().size(), 1);
  EXPECT_TRUE(lines()[0].contains(QStringLiteral("chats are kept in memory only")));

  first.reset();
  EXPECT_TRUE(ChatArchive::open(folder(), sink()));
}

TEST_F(ChatArchiveTest, SearchTextsReadEveryChatOnce) {
  putFixtureChat();
  put(QLatin1String(kB) + QStringLiteral(".json"), "{");
  auto chats = archive();
  const auto texts = chats->searchTexts();
  // The damaged chat is left out of the result altogether, not listed with an empty text.
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts.value(*ChatId::parse(kFixtureId)).startsWith(QStringLiteral("What listens on /tmp/x.sock?")));
  EXPECT_FALSE(texts.value(*ChatId::parse(kFixtureId)).contains(QStringLiteral("The tool quit.")));
  EXPECT_EQ(lines().value(0), QStringLiteral("Chat B0000000-0000-4000-8000-000000000002 is corrupt; skipping it"));
  // Moved aside, so the next read does not log it again.
  lines_.clear();
  EXPECT_EQ(chats->searchTexts().size(), 1);
  EXPECT_TRUE(lines().isEmpty());
}

}  // namespace

// 17 answers of 4 MB made a chat file the reader then refused; the writer keeps every file
// within the reader's cap by giving up the oldest answers' text, with a note. Shown here at a cap
// of 1 MB with answers of 64 KB.
TEST_F(ChatArchiveTest, TheWriterNeverMakesAFileTheReaderRefuses) {
  // Lowers the cap for this test and restores it on any way out. It is declared before the
  // archive, so the cap still holds while the archive finishes its work.
  struct Cap {
    Cap() { ChatWrites::setMaxFileBytesForTests(1024 * 1024); }
    ~Cap() { ChatWrites::setMaxFileBytesForTests(ChatWrites::kMaxFileBytes); }
  } cap;
  const ChatSummary a = summary(kA, 10, QStringLiteral("a"));
  QList<ChatMessage> messages;
  // The answers alone come to 17 times 64 KB, or 1088 KB, against a cap of 1024 KB. Sixteen of
  // them would fill it exactly, with no room for the questions and the JSON around them, so
  // dropping one text is not enough.
  for (int i = 0; i < 17; ++i) {
    ChatMessage question;
    question.id = QUuid::createUuid();
    question.role = ChatMessage::Role::user;
    question.text = QStringLiteral("question %1").arg(i);
    ChatMessage answer;
    answer.id = QUuid::createUuid();
    answer.role = ChatMessage::Role::assistant;
    // A letter of its own for each answer, from a to q, so one answer cannot pass for another in
    // the comparison.
    answer.text = QString(64 * 1024, QLatin1Char('a' + i % 26));
    messages << question << answer;
  }
  auto chats = archive();
  chats->save(a, messages, {a});
  chats->flush();
  EXPECT_LE(QFileInfo(path(QLatin1String(kA) + QStringLiteral(".json"))).size(), ChatWrites::maxFileBytes());
  EXPECT_FALSE(ChatWrites::firstFailure(folder()).has_value());
  const auto loaded = chats->load(a.id);
  ASSERT_EQ(loaded.status, Status::loaded);
  // Text is given up, not turns: the count is unchanged, so questions stay at the even positions
  // and answers at the odd ones.
  ASSERT_EQ(loaded.messages->size(), messages.size());
  // Every question stays; the oldest answers give way, the newest stay whole.
  for (qsizetype i = 0; i < messages.size(); i += 2) EXPECT_EQ(loaded.messages->at(i).text, messages[i].text);
  // Position 1 is the oldest answer, the first to give way; its turn remains and carries the note
  // instead of the text.
  EXPECT_EQ(loaded.messages->at(1).text, ChatWrites::droppedNote());
  EXPECT_EQ(loaded.messages->last().text, messages.last().text);
}
