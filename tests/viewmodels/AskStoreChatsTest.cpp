/*
 * Drives an AskStore over real chat files in a harness folder and checks its list, transcript
 * cache, selection and stored default against each other. Chats are mostly stored through the
 * harness before make() builds the store, so the store starts from files that are already there.
 * Loading runs in the background: select() returns at once, and the tests wait until loadingID,
 * messages() or transcripts() shows the result. Writes are pending for a while too, so a test
 * flushes the archive before it opens a second ChatArchive on the folder to see what a later run
 * would find.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "models/ChatId.h"
#include "services/ChatWrites.h"
#include "viewmodels/AskFixture.h"

using namespace asktest;
using testsupport::waitUntil;

namespace {

// Builds the path without asking the archive, so that a test can delete, damage or look for a
// chat's file behind the store's back.
QString chatFile(const AskHarness& h, const QUuid& id) {
  return h.chatsFolder + QLatin1Char('/') + ChatId::text(id) + QStringLiteral(".json");
}

// Keeps the order of store.chats(), so a comparison with a list checks the sorting as well as the
// titles.
QStringList titles(const AskStore& store) {
  QStringList out;
  for (const ChatSummary& s : store.chats()) out.append(s.title);
  return out;
}

// Follows the cache through three selections: a is loaded, b displaces it, and a fresh id leaves
// the cache empty.
TEST(AskStoreChatsTest, SelectingLoadsCachesAndEvicts) {
  AskHarness h;
  // A question with its answer needs no repair turn on loading, so a size of exactly 2 marks the
  // end of the load.
  const QList<ChatMessage> one = {turn(ChatMessage::Role::user, QStringLiteral("q1")),
                                  turn(ChatMessage::Role::assistant, QStringLiteral("a1"))};
  const QUuid a = h.storeChat(QStringLiteral("a"), one).id;
  const QUuid b = h.storeChat(QStringLiteral("b"), one).id;
  AskStore& store = h.make();
  store.select(a);
  // The id is set before select() returns and cleared once the transcript is in, which makes it
  // the sign of a load under way.
  EXPECT_EQ(store.loadingID(), a);
  ASSERT_TRUE(waitUntil([&] { return store.messages().size() == 2; }));
  EXPECT_EQ(store.loadingID(), std::nullopt);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskSelectedChat")), QVariant(ChatId::text(a)));

  // The selected, loaded chat again: nothing.
  QSignalSpy selected(&store, &AskStore::selectedIDChanged);
  store.select(a);
  EXPECT_EQ(selected.count(), 0);
  // Still the one load from the first selection: the repeated select() did not go back to the
  // archive.
  EXPECT_EQ(h.archive->loads(), 1);

  store.select(b);
  // Both chats have two messages, so the wait is for b's own cache entry and not for a message
  // count that a would satisfy as well.
  ASSERT_TRUE(waitUntil([&] { return store.transcripts().contains(b); }));
  EXPECT_FALSE(store.transcripts().contains(a));

  // A new chat's fresh id: the key goes, every cache but the selected one is dropped.
  store.select(QUuid::createUuid());
  EXPECT_FALSE(h.defaults->contains(QStringLiteral("AskSelectedChat")));
  EXPECT_TRUE(store.transcripts().isEmpty());
  EXPECT_TRUE(store.messages().isEmpty());
}

// Without index.json the list has to be rebuilt from the chat files. The chats, the stored
// selection and its transcript then arrive one after the other, without another call from the
// test.
TEST(AskStoreChatsTest, AnIndexToRebuildComesFromTheWorkerAndTheChosenChatFollows) {
  AskHarness h;
  const QList<ChatMessage> one = {turn(ChatMessage::Role::user, QStringLiteral("q1")),
                                  turn(ChatMessage::Role::assistant, QStringLiteral("a1"))};
  // The larger number given to b makes it the newer chat, which is why the rebuilt list is
  // expected as b, a although a was stored first.
  const QUuid a = h.storeChat(QStringLiteral("a"), one, 799'500'000).id;
  h.storeChat(QStringLiteral("b"), one, 799'600'000);
  // Pending writes are finished before the removal; a late one could otherwise put index.json back
  // and the rebuild would not be tested.
  h.archive->flush();
  ASSERT_TRUE(QFile::remove(h.chatsFolder + QStringLiteral("/index.json")));
  // The stored choice is a, the second in the list, so the selection checked below cannot come
  // from simply taking the first chat.
  h.defaults->setObject(ChatId::text(a), QStringLiteral("AskSelectedChat"));
  AskStore& store = h.make();
  // Nothing yet: the chat files are read away from the GUI thread, and the list comes after.
  EXPECT_TRUE(store.chats().isEmpty());
  QSignalSpy changed(&store, &AskStore::chatsChanged);
  ASSERT_TRUE(waitUntil([&] { return !store.chats().isEmpty(); }));
  EXPECT_EQ(titles(store), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
  // The rebuilt list is announced once as a whole, not chat by chat.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(store.selectedID(), a);
  ASSERT_TRUE(waitUntil([&] { return store.messages().size() == 2; }));
  // The rebuild also writes the index again, so the next start does not have to read the chat
  // files for it.
  EXPECT_TRUE(QFile::exists(h.chatsFolder + QStringLiteral("/index.json")));
}

// Holds the archive closed so that both selections happen before the first load can finish. The
// late result must be filed under the chat it was read for, not under the one selected by then.
TEST(AskStoreChatsTest, ALoadThatArrivesAfterAnotherSelectionIsStillCached) {
  AskHarness h;
  const QUuid a = h.storeChat(QStringLiteral("a"), {turn(ChatMessage::Role::user, QStringLiteral("q"))}).id;
  h.archive->close();
  AskStore& store = h.make();
  store.select(a);
  // A fresh id has no file to load, so loadingID goes on naming a.
  store.select(QUuid::createUuid());
  EXPECT_EQ(store.loadingID(), a);
  h.archive->open();
  ASSERT_TRUE(waitUntil([&] { return !store.loadingID(); }));
  // Loaded with the repair of a question cut off by a quit.
  EXPECT_EQ(texts(store.transcripts().value(a)),
            (QStringList{QStringLiteral("user:q"), QStringLiteral("failure:") + AskStore::cutOffText()}));
  // Nothing was written back.
  EXPECT_EQ(texts(h.onDisk(a)), QStringList{QStringLiteral("user:q")});
}

// Tells a lasting loss from a passing one. A missing or corrupt file takes the chat out of the
// list, the selection and the index; a failed read or an oversized file leaves it in place with a
// reason to show.
TEST(AskStoreChatsTest, AChatThatCannotBeReadIsDroppedOnlyWhenItIsGoneOrCorrupt) {
  struct Case {
    const char* name;
    // Runs after the store was built and before the chat is selected, so the chat is still listed
    // when its load goes wrong.
    std::function<void(AskHarness&, const QUuid&)> damage;
    // Also stands for two further expectations: that the chat stays selected and that it stays in
    // the index on disk.
    bool staysListed;
    QString reason;  // what the empty transcript says instead; empty: nothing
  };
  const Case cases[] = {
      {"deleted behind the application's back",
       [](AskHarness& h, const QUuid& id) { QFile::remove(chatFile(h, id)); }, false, {}},
      {"corrupt",
       [](AskHarness& h, const QUuid& id) {
         QFile f(chatFile(h, id));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         // The object is opened and never closed, so the content cannot be parsed as JSON.
         f.write("{\"version\": 2");
       },
       false, {}},
      {"unreadable for a moment",
       [](AskHarness& h, const QUuid& id) {
         // Here the file stays intact and the load result is scripted, as a read error cannot be
         // produced by changing the content.
         h.archive->force(id, ChatArchive::LoadResult{ChatArchive::ReadStatus::unreadable, std::nullopt,
                                                      QStringLiteral("could not be read: Input/output error")});
       },
       true, QStringLiteral("could not be read: Input/output error")},
      {"larger than the reader takes",
       [](AskHarness& h, const QUuid& id) {
         QFile f(chatFile(h, id));
         ASSERT_TRUE(f.open(QIODevice::Append));
         // Blanks after the end leave JSON valid, so the size alone is at fault: 2 MB of them
         // against the 1 MB limit set below.
         f.write(QByteArray(2 * 1024 * 1024, ' '));
       },
       true, QStringLiteral("larger than the 1 MB that is read")},
  };
  // The limit is set through a static function and would outlast this test. Restoring it in a
  // destructor also covers the early return of a failed ASSERT.
  struct Cap {
    Cap() { ChatWrites::setMaxFileBytesForTests(1024 * 1024); }
    ~Cap() { ChatWrites::setMaxFileBytesForTests(ChatWrites::kMaxFileBytes); }
  } cap;
  for (const Case& c : cases) {
    AskHarness h;
    // An undamaged neighbour, to show that dropping one chat does not take others out of the
    // index.
    const QUuid keep = h.storeChat(QStringLiteral("keep"), {}).id;
    const QUuid id = h.storeChat(QStringLiteral("damaged"), {turn(ChatMessage::Role::user, QStringLiteral("q"))}).id;
    AskStore& store = h.make();
    c.damage(h, id);
    store.select(id);
    ASSERT_TRUE(waitUntil([&] { return !store.loadingID(); })) << c.name;
    EXPECT_EQ(titles(store).contains(QStringLiteral("damaged")), c.staysListed) << c.name;
    EXPECT_EQ(store.selectedID() == id, c.staysListed) << c.name;
    EXPECT_TRUE(store.messages().isEmpty()) << c.name;
    if (c.reason.isEmpty()) EXPECT_FALSE(store.unreadableReason(id)) << c.name;
    else EXPECT_TRUE(store.unreadableReason(id).value_or(QString()).contains(c.reason)) << c.name;
    h.archive->flush();
    // A second archive reads the index from the folder, so the check does not depend on what the
    // store holds in memory. The flush before it is needed for the same reason.
    ChatArchive reader(h.chatsFolder, [](const QString&) {}, true);
    QList<QUuid> indexed;
    for (const ChatSummary& s : reader.loadIndex()) indexed.append(s.id);
    EXPECT_EQ(indexed.contains(id), c.staysListed) << c.name;
    EXPECT_TRUE(indexed.contains(keep)) << c.name;
  }
}

// The store has no chats here: selectNeighbor() moves within the list of ids it is given, which
// can therefore differ from store.chats().
TEST(AskStoreChatsTest, SelectNeighborStopsAtTheEnds) {
  AskHarness h;
  AskStore& store = h.make();
  const QList<QUuid> ids = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
  struct Case {
    const char* name;
    int from;  // -1: a new chat
    int offset;
    int expected;  // -1: stays on the new chat
  };
  // The target index is held within the list: from 2 with offset 1 would be 3, past the last
  // index, so the selection stays at 2. A new chat is not in the list; going down enters at index
  // 0 and going up leaves it selected.
  const Case cases[] = {
      {"down from the first", 0, 1, 1}, {"up from the first", 0, -1, 0}, {"down from the last", 2, 1, 2},
      {"two down", 0, 2, 2},           {"new chat, down", -1, 1, 0},     {"new chat, up", -1, -1, -1},
  };
  for (const Case& c : cases) {
    // A new id per case, so that it is neither in the list nor left over from the case before.
    const QUuid fresh = QUuid::createUuid();
    store.select(c.from < 0 ? fresh : ids[c.from]);
    store.selectNeighbor(c.offset, ids);
    EXPECT_EQ(store.selectedID(), c.expected < 0 ? fresh : ids[c.expected]) << c.name;
  }
  store.select(ids[1]);
  // With no ids to move to, the selection is kept and not cleared.
  store.selectNeighbor(1, {});
  EXPECT_EQ(store.selectedID(), ids[1]);
}

// Checks the cleaned title in the store and in the index on disk, and that a title which comes out
// empty or unchanged causes no signal.
TEST(AskStoreChatsTest, RenameMakesOneLineAndIgnoresEmptyOrEqualTitles) {
  struct Case {
    const char* text;
    const char* title;  // nullptr: unchanged
  };
  // A run of line breaks becomes one space, the blanks beside it stay, and the ends are trimmed.
  // In the second case one blank, one replaced break and one more blank give three spaces. The
  // Unicode line and paragraph separators count as breaks, and so does a carriage return with its
  // line feed.
  const Case cases[] = {
      {"two\nlines", "two lines"},
      {"  spaced \n next to the break  ", "spaced   next to the break"},
      {"\ttabbed\t", "tabbed"},
      {"para\u2029graph\u2028line\r\nend", "para graph line end"},
      {"blank\n\n\nlines", "blank lines"},
      {"   \n \t ", nullptr},
      {"\n\n", nullptr},
      {"chat", nullptr},
  };
  for (const Case& c : cases) {
    AskHarness h;
    const ChatSummary original = h.storeChat(QStringLiteral("chat"), {});
    AskStore& store = h.make();
    QSignalSpy chats(&store, &AskStore::chatsChanged);
    store.rename(original.id, QString::fromUtf8(c.text));
    const ChatSummary after = store.chats().first();
    if (!c.title) {
      EXPECT_EQ(chats.count(), 0) << c.text;
      // Compares the whole summary, so a changed time or flag would be noticed as well as a
      // changed title.
      EXPECT_EQ(after, original) << c.text;
      continue;
    }
    EXPECT_EQ(after.title, QString::fromUtf8(c.title)) << c.text;
    // A rename does not count as activity in the chat, so its time stays.
    EXPECT_EQ(after.updatedAt, original.updatedAt) << c.text;
    h.archive->flush();
    ChatArchive reader(h.chatsFolder, [](const QString&) {}, true);
    EXPECT_EQ(reader.loadIndex().first().title, QString::fromUtf8(c.title)) << c.text;
  }
}

// Pins the older of two chats, because only there would a move to the top be visible.
TEST(AskStoreChatsTest, TogglePinKeepsThePlaceAndIsWritten) {
  AskHarness h;
  const QUuid older = h.storeChat(QStringLiteral("older"), {}, 798'000'000).id;
  h.storeChat(QStringLiteral("newer"), {}, 799'000'000);
  AskStore& store = h.make();
  store.togglePin(older);
  EXPECT_EQ(titles(store), (QStringList{QStringLiteral("newer"), QStringLiteral("older")}));
  EXPECT_TRUE(store.chats().last().pinned);
  h.archive->flush();
  ChatArchive reader(h.chatsFolder, [](const QString&) {}, true);
  EXPECT_TRUE(reader.loadIndex().last().pinned);
  // An id that is not listed has to be accepted quietly; there is nothing to compare afterwards.
  store.togglePin(QUuid::createUuid());
}

// Duplicates twice, once from the file and once from the cache, since the two take different ways
// to the same result.
TEST(AskStoreChatsTest, DuplicateCopiesToTheTopAndSelectsTheCopy) {
  AskHarness h;
  // The last question has no answer, so the copy shows whether the repair was applied before it
  // was written.
  const QList<ChatMessage> messages = {turn(ChatMessage::Role::user, QStringLiteral("q")),
                                       turn(ChatMessage::Role::assistant, QStringLiteral("a")),
                                       turn(ChatMessage::Role::user, QStringLiteral("cut off"))};
  // Built by hand to fill in the fields the copy has to take over. It is pinned so that the
  // unpinned copy proves something.
  ChatSummary original = summary(QStringLiteral("Ports"), 700'000'000, true);
  original.preview = QStringLiteral("a");
  original.questionCount = 2;
  original.provider = QStringLiteral("Codex");
  h.archive->save(original, messages, {original});
  h.storeChat(QStringLiteral("other"), {}, 799'000'000);
  AskStore& store = h.make();
  store.duplicate(original.id);  // not loaded: read from disk
  // The source is read in the background, so the copy appears after duplicate() has returned: two
  // chats and then a third.
  ASSERT_TRUE(waitUntil([&] { return store.chats().size() == 3; }));
  const ChatSummary copy = store.chats().first();
  EXPECT_EQ(copy.title, QStringLiteral("Ports copy"));
  EXPECT_FALSE(copy.pinned);
  EXPECT_EQ(copy.preview, QStringLiteral("a"));
  EXPECT_EQ(copy.provider, QStringLiteral("Codex"));
  EXPECT_EQ(copy.questionCount, 2);
  // The copy gets the time of the harness clock, not the 700'000'000 of the original, and is
  // therefore expected first in the list.
  EXPECT_EQ(copy.createdAt, h.clock->wall);
  EXPECT_EQ(copy.updatedAt, h.clock->wall);
  EXPECT_EQ(store.selectedID(), copy.id);
  // The repaired turns are expected in memory and in the copy's file, unlike a plain load, which
  // leaves the file as it was.
  const QStringList repaired = {QStringLiteral("user:q"), QStringLiteral("assistant:a"), QStringLiteral("user:cut off"),
                                QStringLiteral("failure:") + AskStore::cutOffText()};
  EXPECT_EQ(texts(store.messages()), repaired);
  EXPECT_EQ(texts(h.onDisk(copy.id)), repaired);
  // Messages keep their ids when copied, so an id is unique within a chat but not across chats.
  EXPECT_EQ(store.messages().first().id, messages.first().id);
  // The copy can be searched straight away, without a call to loadSearchTexts().
  EXPECT_FALSE(store.searchTexts().value(copy.id).isEmpty());

  store.duplicate(copy.id);  // loaded: from the cache
  ASSERT_TRUE(waitUntil([&] { return store.chats().size() == 4; }));
  // The suffix is added to the title as it stands; earlier copies are not counted or recognised.
  EXPECT_EQ(store.chats().first().title, QStringLiteral("Ports copy copy"));
}

// Neither chat is selected, so the export has to work from the file and apply the same repair as a
// load.
TEST(AskStoreChatsTest, MarkdownRepairsACutOffQuestion) {
  AskHarness h;
  const QUuid id = h.storeChat(QStringLiteral("T"), {turn(ChatMessage::Role::user, QStringLiteral("q"))}).id;
  const QUuid empty = h.storeChat(QStringLiteral("E"), {}).id;
  AskStore& store = h.make();
  // Uses EXPECT because a failed ASSERT returns without a value, which does not compile in a
  // lambda that returns one.
  auto exported = [&](const QUuid& chat) {
    QFuture<std::optional<QString>> future = store.markdown(chat);
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
    return future.result();
  };
  // The chat title becomes the first heading, the question a second-level one, and the failure
  // added by the repair a quoted line.
  EXPECT_EQ(exported(id), QStringLiteral("# T\n\n## q\n\n> No answer: ") + AskStore::cutOffText() + QLatin1Char('\n'));
  EXPECT_EQ(exported(empty), QStringLiteral("# E\n"));
  EXPECT_EQ(exported(QUuid::createUuid()), std::nullopt);
  // This chat was exported a moment ago. Getting nothing now shows that the text is read again for
  // each export and that a missing file gives nullopt, not an empty document.
  QFile::remove(chatFile(h, empty));
  EXPECT_EQ(exported(empty), std::nullopt);
}

// Removes two chats at once, one whose question is running and one whose question waits for
// consent, and then lets an answer arrive for the first.
TEST(AskStoreChatsTest, RemovingAChatInFlightCancelsItAndWithdrawsItsConsentRequest) {
  AskHarness h;
  const QUuid kept = h.storeChat(QStringLiteral("kept"), {}).id;
  AskStore& store = h.makeConsenting();
  const QUuid chat = store.selectedID();
  // The runner keeps the call open after the cancel, so the test itself can deliver an answer that
  // comes too late.
  h.runner->holdAfterCancel = true;
  store.send(QStringLiteral("q"), snapshotText, chat);
  ASSERT_TRUE(waitUntil([&] { return h.runner->callCount() == 1; }));
  const QUuid waiting = QUuid::createUuid();
  // Consent is withdrawn after the first question went out: the first goes on running while the
  // second is held back.
  store.revokeConsent();
  store.send(QStringLiteral("waits"), snapshotText, waiting);
  ASSERT_EQ(store.pendingQuestion(), QStringLiteral("waits"));

  store.remove({chat, waiting});
  EXPECT_FALSE(store.isAnswering(chat));
  EXPECT_EQ(store.pendingQuestion(), std::nullopt);
  EXPECT_EQ(titles(store), QStringList{QStringLiteral("kept")});
  EXPECT_NE(store.selectedID(), chat);
  ASSERT_TRUE(waitUntil([&] { return h.runner->sawCancel(0); }));
  h.runner->answer(0, QStringLiteral("late"));
  // Nothing is supposed to change, so there is no state to wait for; the pause gives the late
  // answer time to do damage.
  QTest::qWait(50);
  EXPECT_EQ(titles(store), QStringList{QStringLiteral("kept")});
  EXPECT_FALSE(store.transcripts().contains(chat));
  // Only after the flush does a missing file prove that no pending write brought the chat back.
  h.archive->flush();
  EXPECT_FALSE(QFile::exists(chatFile(h, chat)));
  EXPECT_TRUE(QFile::exists(chatFile(h, kept)));
}

// With just a pinned chat there is nothing to clear, and the first call must then neither signal
// nor save.
TEST(AskStoreChatsTest, ClearHistoryKeepsPinnedChatsWhenAsked) {
  AskHarness h;
  h.storeChat(QStringLiteral("pinned"), {}, 799'000'000, true);
  AskStore& store = h.make();
  // Storing the chat may have counted as a save already, so the test compares with the count at
  // this point and not with zero.
  const int savesBefore = h.archive->saves;
  QSignalSpy chats(&store, &AskStore::chatsChanged);
  store.clearHistory(true);
  EXPECT_EQ(chats.count(), 0);
  EXPECT_EQ(h.archive->saves, savesBefore);
  store.clearHistory(false);
  EXPECT_TRUE(store.chats().isEmpty());
}

TEST(AskStoreChatsTest, SearchTextsOfThisRunWinAndAreReadOnce) {
  AskHarness h;
  const QUuid a = h.storeChat(QStringLiteral("a"), {turn(ChatMessage::Role::user, QStringLiteral("from disk a"))}).id;
  const QUuid b = h.storeChat(QStringLiteral("b"), {turn(ChatMessage::Role::user, QStringLiteral("from disk b"))}).id;
  AskStore& store = h.make();
  store.update(a, true, [](QList<ChatMessage>& m) { m.append(turn(ChatMessage::Role::user, QStringLiteral("fresh"))); });
  // Not loaded: a listed chat is never saved without its earlier turns.
  EXPECT_FALSE(store.searchTexts().contains(a));
  store.select(a);
  ASSERT_TRUE(waitUntil([&] { return store.transcripts().contains(a); }));
  store.update(a, true, [](QList<ChatMessage>& m) { m.append(turn(ChatMessage::Role::user, QStringLiteral("fresh"))); });
  // The turns are joined by line breaks, and update() brings the text up to date at once.
  EXPECT_EQ(store.searchTexts().value(a), QStringLiteral("from disk a\nfresh"));
  store.loadSearchTexts();
  ASSERT_TRUE(waitUntil([&] { return store.searchTexts().contains(b); }));
  // Loading fills in the missing chat b and leaves the text that this run already has for a.
  EXPECT_EQ(store.searchTexts().value(a), QStringLiteral("from disk a\nfresh"));
  EXPECT_EQ(store.searchTexts().value(b), QStringLiteral("from disk b"));
  // Created after the first load, so it counts signals of the second call alone. None means that
  // no text was read again.
  QSignalSpy spy(&store, &AskStore::searchTextsChanged);
  store.loadSearchTexts();
  QTest::qWait(20);
  EXPECT_EQ(spy.count(), 0);
}

TEST(AskStoreChatsTest, UpdateWithoutSavingOrForAnUnlistedChatChangesOnlyTheCache) {
  AskHarness h;
  AskStore& store = h.make();
  const QUuid fresh = QUuid::createUuid();
  // The flag asks for saving, but the chat is not in the list, so the turn goes into the cache and
  // the save count stays at zero.
  store.update(fresh, true, [](QList<ChatMessage>& m) { m.append(turn(ChatMessage::Role::user, QStringLiteral("x"))); });
  EXPECT_EQ(store.transcripts().value(fresh).size(), 1);
  EXPECT_TRUE(store.chats().isEmpty());
  EXPECT_EQ(h.archive->saves, 0);
}

}  // namespace
