/*
 * Exercises how AskStore reads its settings at start, writes them back, ties consent to a vendor
 * and tidies chats. Stored values go into the harness's defaults before make(), because the store
 * reads them while starting; later assignments are checked twice, through the getter and through
 * the stored key. Table tests build a fresh AskHarness for each row, so nothing stored for one row
 * reaches the next. The chat tests go further, down to the archive's files or a scripted answer
 * from the runner.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "models/ChatId.h"
#include "viewmodels/AskFixture.h"

using namespace asktest;

namespace {

// Fixes the values a store falls back on when nothing is stored. Other tests here lean on them:
// the 90-day retention decides which chats expire, and the visible sidebar makes a later
// assignment of true count as no change.
TEST(AskStoreSettingsTest, FirstStartReadsTheDefaultsAndWritesOnlyTheBackEnd) {
  AskHarness h;
  AskStore& store = h.make();
  EXPECT_EQ(store.backendChoice(), AskBackendChoice::claude);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskBackend")), QVariant(QStringLiteral("claude")));
  EXPECT_EQ(store.retention(), ChatRetention::days90);
  EXPECT_EQ(store.claudeModel(), ClaudeModel::cliDefault);
  EXPECT_EQ(store.codexModel(), QString());
  EXPECT_EQ(store.timeout(), 120);
  EXPECT_TRUE(store.useForExplain());
  EXPECT_EQ(store.sections(), (SnapshotSections{true, true, true, false}));
  EXPECT_TRUE(store.sidebarVisible());
  EXPECT_FALSE(store.hasConsent());
  EXPECT_EQ(store.consentDate(), std::nullopt);
  EXPECT_TRUE(store.chats().isEmpty());
  // Checked after the getters above have run, so a getter that saved its default on first use
  // would fail here too.
  EXPECT_EQ(h.defaults->keys(), QStringList{QStringLiteral("AskBackend")});
}

// Each row checks two separate things: what the getter reports and what the key still holds
// afterwards. For the time-out they differ: a stored 1000 reads as 600 but stays 1000. The
// back-end is the setting that gets rewritten, so "Claude" or the number 5 ends up stored as
// "claude".
TEST(AskStoreSettingsTest, StoredValuesAreReadByTheirRules) {
  struct Case {
    const char* name;
    QString key;
    QVariant stored;
    std::function<bool(AskStore&)> check;
    QVariant afterStart;  // what the key holds once the store has started
  };
  // These helpers capture the expected value by copy, so the returned check stays valid after the
  // helper has returned.
  const auto choice = [](AskBackendChoice c) { return [c](AskStore& s) { return s.backendChoice() == c; }; };
  const auto timeout = [](double t) { return [t](AskStore& s) { return s.timeout() == t; }; };
  const QString backend = QStringLiteral("AskBackend");
  const QString time = QStringLiteral("AskResponseTimeout");
  const QString retention = QStringLiteral("AskChatRetention");
  const QString claudeModel = QStringLiteral("AskClaudeModel");
  // Bad values don't all fall back to the default. Text "300" for the time-out gives the default
  // 120 instead of being parsed, and "Opus" gives cliDefault because model names are matched by
  // case. The flag text "maybe" reads as false even though that flag's default is true. The number
  // 1 turns on a flag whose default is false, so that row can't pass by falling back.
  const Case cases[] = {
      {"a back-end in another case", backend, QStringLiteral("Claude"), choice(AskBackendChoice::claude),
       QStringLiteral("claude")},
      {"codex", backend, QStringLiteral("codex"), choice(AskBackendChoice::codex), QStringLiteral("codex")},
      {"apple", backend, QStringLiteral("apple"), choice(AskBackendChoice::apple), QStringLiteral("apple")},
      {"a back-end of another type", backend, 5, choice(AskBackendChoice::claude), QStringLiteral("claude")},
      {"a time-out below the floor", time, 5, timeout(15), 5},
      {"a time-out above the ceiling", time, 1000, timeout(600), 1000},
      {"a time-out inside the range", time, 300, timeout(300), 300},
      {"a fractional time-out", time, 20.5, timeout(20.5), 20.5},
      {"a time-out stored as text", time, QStringLiteral("300"), timeout(120), QStringLiteral("300")},
      {"a retention", retention, QStringLiteral("days30"),
       [](AskStore& s) { return s.retention() == ChatRetention::days30; }, QStringLiteral("days30")},
      {"an unknown retention", retention, QStringLiteral("week"),
       [](AskStore& s) { return s.retention() == ChatRetention::days90; }, QStringLiteral("week")},
      {"a model", claudeModel, QStringLiteral("opus"), [](AskStore& s) { return s.claudeModel() == ClaudeModel::opus; },
       QStringLiteral("opus")},
      {"a model in another case", claudeModel, QStringLiteral("Opus"),
       [](AskStore& s) { return s.claudeModel() == ClaudeModel::cliDefault; }, QStringLiteral("Opus")},
      {"a flag stored as a number", QStringLiteral("AskSnapshotLaunchItems"), 1,
       [](AskStore& s) { return s.sections().launchItems; }, 1},
      {"a flag stored as false", QStringLiteral("AskChatSidebarVisible"), false,
       [](AskStore& s) { return !s.sidebarVisible(); }, false},
      {"a flag stored as other text", QStringLiteral("AskUseForExplain"), QStringLiteral("maybe"),
       [](AskStore& s) { return !s.useForExplain(); }, QStringLiteral("maybe")},
  };
  for (const Case& c : cases) {
    AskHarness h;
    // Must come before make(): the reading rules, such as the clamp of the time-out to 15 through
    // 600, apply to what is stored when the store starts.
    h.defaults->setObject(c.stored, c.key);
    AskStore& store = h.make();
    EXPECT_TRUE(c.check(store)) << c.name;
    EXPECT_EQ(h.defaults->object(c.key), c.afterStart) << c.name;
  }
}

// Setters write their key even when the value is equal, but signal only on a change. The back-end
// choice is the exception: assigning the current one writes nothing either.
TEST(AskStoreSettingsTest, AssignmentsWriteAndNotifyOnlyOnChange) {
  AskHarness h;
  AskStore& store = h.make();
  // The spies are attached after make(), so they count only signals from the assignments below.
  QSignalSpy timeoutSpy(&store, &AskStore::timeoutChanged);
  QSignalSpy sidebarSpy(&store, &AskStore::sidebarVisibleChanged);
  QSignalSpy sectionsSpy(&store, &AskStore::sectionsChanged);
  QSignalSpy choiceSpy(&store, &AskStore::backendChoiceChanged);

  store.setTimeout(5);  // kept as assigned; only a stored value is clamped at start
  // The same 5 would read as 15 if it were found in the defaults at start, so the getter can
  // differ before and after a restart.
  EXPECT_EQ(store.timeout(), 5);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskResponseTimeout")), QVariant(5.0));
  EXPECT_EQ(timeoutSpy.count(), 1);

  // The sidebar is already visible by default. With the key removed first, only the setter can
  // bring it back, which proves the write despite the silence.
  h.defaults->removeObject(QStringLiteral("AskChatSidebarVisible"));
  store.setSidebarVisible(true);  // equal: silent, but written
  EXPECT_EQ(sidebarSpy.count(), 0);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskChatSidebarVisible")), QVariant(true));

  // The flag checked below was not stored by the first start, so finding it as false shows that an
  // equal assignment still writes the sections out.
  store.setSections(store.sections());
  EXPECT_EQ(sectionsSpy.count(), 0);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskSnapshotLaunchItems")), QVariant(false));
  // Two flags change here, the second and the fourth, yet one signal covers the whole assignment.
  store.setSections({true, false, true, true});
  EXPECT_EQ(sectionsSpy.count(), 1);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskSnapshotPorts")), QVariant(false));

  // The current back-end again: nothing at all, the cached availability included.
  const AskAvailability before = store.availability();
  // An assertion rather than an expectation: if the tool were already missing, the comparison
  // after its removal would prove nothing.
  ASSERT_EQ(before.kind, AskAvailability::Kind::ready);
  // Removing both the key and the executable makes either side effect visible: a write would
  // restore the key, and a new look for the tool would change the availability from ready.
  h.defaults->removeObject(QStringLiteral("AskBackend"));
  QFile::remove(h.tools + QStringLiteral("/claude"));
  store.setBackendChoice(AskBackendChoice::claude);
  EXPECT_EQ(choiceSpy.count(), 0);
  EXPECT_FALSE(h.defaults->contains(QStringLiteral("AskBackend")));
  EXPECT_EQ(store.availability(), before);
  // A change writes and looks again.
  store.setBackendChoice(AskBackendChoice::codex);
  // Going through codex makes this a real change, so the key is written again and the lookup now
  // notices that the claude executable is gone.
  store.setBackendChoice(AskBackendChoice::claude);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskBackend")), QVariant(QStringLiteral("claude")));
  EXPECT_EQ(store.availability().kind, AskAvailability::Kind::missing);

  // Both values equal what a first start reads, so the keys below can only come from these
  // assignments.
  store.setRetention(ChatRetention::days90);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskChatRetention")), QVariant(QStringLiteral("days90")));
  store.setClaudeModel(ClaudeModel::cliDefault);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskClaudeModel")), QVariant(QString()));
}

// Consent is held per vendor: a tool needs the flag and its own vendor; the on-device choice
// needs none.
TEST(AskStoreSettingsTest, ConsentHoldsPerVendor) {
  struct Case {
    QVariant granted;
    QVariant vendor;
    bool apple, claude, codex;
  };
  // An invalid QVariant, used in the rows for a flag or vendor that was not given.
  const QVariant none;
  // The vendor is compared exactly, so "anthropic" grants nothing while "Anthropic" grants claude.
  // The flag is read more loosely: the text "YES" counts as granted. A flag without a vendor, or a
  // vendor with a false flag, leaves both tools without consent.
  const Case cases[] = {
      {none, none, true, false, false},
      {false, QStringLiteral("Anthropic"), true, false, false},
      {true, none, true, false, false},
      {true, QStringLiteral("Anthropic"), true, true, false},
      {true, QStringLiteral("OpenAI"), true, false, true},
      {true, QStringLiteral("anthropic"), true, false, false},
      {QStringLiteral("YES"), QStringLiteral("OpenAI"), true, false, true},
  };
  for (const Case& c : cases) {
    AskHarness h;
    h.defaults->setObject(c.granted, QStringLiteral("AskConsentGranted"));
    h.defaults->setObject(c.vendor, QStringLiteral("AskConsentVendor"));
    // Invalid values turn into empty text, so the first row appears as "/" in a failure message
    // and the third as "true/".
    const std::string name = c.granted.toString().toStdString() + "/" + c.vendor.toString().toStdString();
    // consentHolds is static and works straight from the defaults, so no store is started here.
    EXPECT_EQ(AskStore::consentHolds(AskBackendChoice::apple, *h.defaults), c.apple) << name;
    EXPECT_EQ(AskStore::consentHolds(AskBackendChoice::claude, *h.defaults), c.claude) << name;
    EXPECT_EQ(AskStore::consentHolds(AskBackendChoice::codex, *h.defaults), c.codex) << name;
  }
}

// The steps build on each other: each one relies on the vendor left in the defaults by the grant
// before it.
TEST(AskStoreSettingsTest, GrantingFollowsTheChoiceAndRevokingEndsIt) {
  AskHarness h;
  AskStore& store = h.make();
  store.grantConsent();
  EXPECT_TRUE(store.hasConsent());
  const ChatDate granted = h.clock->wall;
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskConsentVendor")), QVariant(QStringLiteral("Anthropic")));
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskConsentGranted")), QVariant(true));
  ASSERT_TRUE(store.consentDate());
  // The date is compared with the harness's clock, not the machine's, allowing a thousandth of a
  // second.
  EXPECT_NEAR(store.consentDate()->seconds, granted.seconds, 0.001);

  store.setBackendChoice(AskBackendChoice::codex);
  // Switching doesn't erase the grant. Consent and its date are judged against the current choice,
  // so they vanish under codex and return with claude.
  EXPECT_FALSE(store.hasConsent());
  EXPECT_EQ(store.consentDate(), std::nullopt);
  store.setBackendChoice(AskBackendChoice::claude);
  EXPECT_TRUE(store.hasConsent());
  EXPECT_TRUE(store.consentDate());

  // A grant while the on-device model is chosen grants no tool.
  store.setBackendChoice(AskBackendChoice::apple);
  EXPECT_TRUE(store.hasConsent());
  h.clock->advance(60);
  // The vendor stays Anthropic, and codex is still refused afterwards, so this call did not slip
  // in a grant for either tool.
  store.grantConsent();
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskConsentVendor")), QVariant(QStringLiteral("Anthropic")));
  store.setBackendChoice(AskBackendChoice::codex);
  EXPECT_FALSE(store.hasConsent());

  // Consent for one vendor replaces the other's.
  store.grantConsent();
  EXPECT_TRUE(store.hasConsent());
  // Only one vendor is held at a time: the codex grant overwrote Anthropic, so going back to
  // claude no longer finds consent.
  store.setBackendChoice(AskBackendChoice::claude);
  EXPECT_FALSE(store.hasConsent());

  // Consent was already false for claude, so the stored keys are the real evidence here. Revoking
  // ends the grant held for the other vendor too: the flag is written as false, while vendor and
  // date are removed.
  store.revokeConsent();
  EXPECT_FALSE(store.hasConsent());
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskConsentGranted")), QVariant(false));
  EXPECT_FALSE(h.defaults->contains(QStringLiteral("AskConsentVendor")));
  EXPECT_FALSE(h.defaults->contains(QStringLiteral("AskConsentDate")));
  // A new store reads the same.
  AskStore again(h.services());
  EXPECT_FALSE(again.hasConsent());
}

// Under the default 90-day retention, the chat of 91 days goes, the one of 2 days stays, and the
// one of 200 days stays because it is pinned. Expiry has to come first, or the selection could be
// restored to a chat that is about to be removed.
TEST(AskStoreSettingsTest, StartUpRemovesExpiredChatsBeforeRestoringTheSelection) {
  const double now = 800'000'000;
  const double day = 86'400;
  struct Case {
    const char* name;
    // A function rather than a value, because the chats' ids exist only once the loop has stored
    // them.
    std::function<QVariant(const ChatSummary& expired, const ChatSummary& recent)> selection;
    bool selectsRecent;
  };
  const Case cases[] = {
      {"the selection expired", [](const ChatSummary& e, const ChatSummary&) { return QVariant(ChatId::text(e.id)); },
       false},
      {"the selection is not an id", [](const ChatSummary&, const ChatSummary&) { return QVariant(QStringLiteral("x")); },
       false},
      {"the selection names no chat",
       [](const ChatSummary&, const ChatSummary&) { return QVariant(ChatId::text(QUuid::createUuid())); }, false},
      {"the selection is a listed chat",
       [](const ChatSummary&, const ChatSummary& r) { return QVariant(ChatId::text(r.id)); }, true},
      {"the selection in lower case",
       [](const ChatSummary&, const ChatSummary& r) { return QVariant(ChatId::text(r.id).toLower()); }, true},
  };
  for (const Case& c : cases) {
    AskHarness h;
    const ChatSummary expired = h.storeChat(QStringLiteral("old"), {turn(ChatMessage::Role::user, QStringLiteral("q"))},
                                            now - 91 * day);
    const ChatSummary pinned = h.storeChat(QStringLiteral("pinned"), {}, now - 200 * day, true);
    const ChatSummary recent = h.storeChat(
        QStringLiteral("recent"),
        {turn(ChatMessage::Role::user, QStringLiteral("q")), turn(ChatMessage::Role::assistant, QStringLiteral("a"))},
        now - 2 * day);
    // Chats and selection are both in place before make(), since expiry and restoring happen
    // during start.
    h.defaults->setObject(c.selection(expired, recent), QStringLiteral("AskSelectedChat"));
    AskStore& store = h.make();
    QStringList titles;
    for (const ChatSummary& s : store.chats()) titles.append(s.title);
    // Pinning protects a chat from expiry but doesn't move it up: the newer, unpinned chat is
    // listed first.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("recent"), QStringLiteral("pinned")})) << c.name;
    EXPECT_EQ(store.selectedID() == recent.id, c.selectsRecent) << c.name;
    if (c.selectsRecent) {
      // The selection is there at once, but its messages may arrive later, hence the wait.
      ASSERT_TRUE(testsupport::waitUntil([&] { return store.messages().size() == 2; })) << c.name;
    } else {
      EXPECT_FALSE(store.selectedID() == expired.id) << c.name;
      EXPECT_TRUE(store.messages().isEmpty()) << c.name;
    }
    // Flushed before the files are read, so that removals still pending in the archive have
    // reached the disk.
    h.archive->flush();
    QFile index(h.chatsFolder + QStringLiteral("/index.json"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // Removal has to reach two places: the entry in the index and the chat's own file, which is
    // named after the same id text.
    EXPECT_FALSE(index.readAll().contains(ChatId::text(expired.id).toUtf8())) << c.name;
    EXPECT_FALSE(QFile::exists(h.chatsFolder + QLatin1Char('/') + ChatId::text(expired.id) + QStringLiteral(".json")))
        << c.name;
  }
}

TEST(AskStoreSettingsTest, WithoutAnArchiveChatsLiveInMemory) {
  AskHarness h(false);
  AskStore& store = h.makeConsenting();
  store.send(QStringLiteral("hello"), snapshotText, store.selectedID());
  // The call must have reached the runner before answer 0 can be given to it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.runner->callCount() == 1; }));
  h.runner->answer(0, QStringLiteral("hi"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store.isSending(); }));
  EXPECT_EQ(texts(store.messages()), (QStringList{QStringLiteral("user:hello"), QStringLiteral("assistant:hi")}));
  ASSERT_EQ(store.chats().size(), 1);
  // Counts questions, not messages: the chat holds two messages but one question.
  EXPECT_EQ(store.chats().first().questionCount, 1);
  // Selecting away keeps the only copy.
  const QUuid chat = store.selectedID();
  // A random id names no chat, so this leaves the current one. With no archive to reload from, its
  // two messages must still be in memory on return.
  store.select(QUuid::createUuid());
  store.select(chat);
  EXPECT_EQ(store.messages().size(), 2);
}

}  // namespace
