/*
 * Checks a JSON store of findings by comparing saved bytes with golden files and loaded values
 * with hand-written inputs. Every test runs in its own temporary directory: SetUp points the store
 * at a folder inside it and TearDown clears that setting, which is static and would otherwise
 * carry over into later tests. Malformed files are planted as raw bytes, then loaded and saved
 * over, to show when a file is kept aside and when it is replaced.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "services/FindingHistoryStore.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The trailing Z makes the result UTC; a text without an offset would be read as local time.
QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// The history in tests/fixtures/findings/findings.json.
FindingHistory goldenHistory() {
  FindingHistory h;
  h.records.insert(QStringLiteral("exposedListener#path:/usr/local/bin/svc"),
                   {at("2026-03-01T09:15:00Z"), at("2026-03-01T10:20:00Z")});
  // Milliseconds are not stored.
  h.records.insert(QStringLiteral("volatileLocation#path:/tmp/Caf\u00e9"),
                   {at("2026-03-01T09:15:00Z").addMSecs(999), at("2026-03-01T09:15:00Z")});
  // The quotes in this key have to be escaped in the JSON text, and the path above adds a
  // non-ASCII letter.
  h.records.insert(QStringLiteral("adhocSigned#name:tool \"beta\""),
                   {at("2026-02-27T23:59:59Z"), at("2026-03-01T09:15:00Z")});
  return h;
}

class FindingHistoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running.
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.filePath(QStringLiteral("Quorvane"));
    // The folder is not created here, so the first save has to make it.
    FindingHistoryStore::setDirectory(folder_);
  }
  void TearDown() override { FindingHistoryStore::setDirectory(std::nullopt); }
  QString file() const { return folder_ + QStringLiteral("/findings.json"); }
  // Creates the folder itself, because no save may have run yet, and truncates whatever the file
  // held before.
  void put(const QByteArray& bytes) {
    QDir().mkpath(folder_);
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QTemporaryDir dir_;
  QString folder_;
};

TEST_F(FindingHistoryStoreTest, SaveWritesTheGoldenFileWithPrivatePermissions) {
  FindingHistoryStore::save(goldenHistory());
  EXPECT_EQ(readAll(file()), readAll(testsupport::fixture(QStringLiteral("findings/findings.json"))));
  // Qt keeps group permissions in 0x0070 and those of others in 0x0007, so the mask leaves the
  // owner's bits out.
  EXPECT_EQ(QFileInfo(file()).permissions() & 0x0077, 0);  // nothing for group and others
  EXPECT_EQ(QFileInfo(folder_).permissions() & 0x0077, 0);

  // An empty history is still written as a file and replaces the three records saved above.
  FindingHistoryStore::save(FindingHistory{});
  EXPECT_EQ(readAll(file()), readAll(testsupport::fixture(QStringLiteral("findings/empty.json"))));
}

TEST_F(FindingHistoryStoreTest, LoadReadsWhatSaveWrote) {
  EXPECT_EQ(FindingHistoryStore::load(), FindingHistory{});  // no file yet
  FindingHistoryStore::save(goldenHistory());
  const FindingHistory loaded = FindingHistoryStore::load();
  ASSERT_EQ(loaded.records.size(), 3);
  // Saved as 09:15:00.999 and read back as 09:15:00: the fraction is cut off, not rounded up to
  // 09:15:01.
  EXPECT_EQ(loaded.records.value(QStringLiteral("volatileLocation#path:/tmp/Caf\u00e9")).firstSeen,
            at("2026-03-01T09:15:00Z"));
  EXPECT_EQ(loaded.records.value(QStringLiteral("adhocSigned#name:tool \"beta\"")),
            goldenHistory().records.value(QStringLiteral("adhocSigned#name:tool \"beta\"")));
}

TEST_F(FindingHistoryStoreTest, UnusableFilesGiveAnEmptyHistoryAndAreMovedAsideOnSave) {
  // In turn: no JSON, a root that is no object, another version, no version, no records, a version
  // of the wrong type, a missing lastSeen, an unreadable date, and a time without an offset.
  const char* cases[] = {
      "not json",
      "[]",
      "{\"version\": 2, \"records\": {}}",
      "{\"records\": {}}",
      "{\"version\": 1}",
      "{\"version\": \"1\", \"records\": {}}",
      "{\"version\": 1, \"records\": {\"a#name:x\": {\"firstSeen\": \"2026-03-01T09:15:00Z\"}}}",
      "{\"version\": 1, \"records\": {\"a#name:x\": {\"firstSeen\": \"yesterday\", \"lastSeen\": "
      "\"2026-03-01T09:15:00Z\"}}}",
      "{\"version\": 1, \"records\": {\"a#name:x\": {\"firstSeen\": \"2026-03-01T09:15:00\", \"lastSeen\": "
      "\"2026-03-01T09:15:00Z\"}}}",
  };
  for (const char* bytes : cases) {
    // Clears the copy of the round before, so the check below sees only what this round moved
    // aside.
    QFile::remove(file() + QStringLiteral(".bad"));
    put(QByteArray(bytes));
    EXPECT_EQ(FindingHistoryStore::load(), FindingHistory{}) << bytes;
    // The load before this must leave the bad file in place, since it is save that moves it aside,
    // byte for byte.
    FindingHistoryStore::save(goldenHistory());
    EXPECT_EQ(readAll(file() + QStringLiteral(".bad")), QByteArray(bytes)) << bytes;
    EXPECT_EQ(FindingHistoryStore::load().records.size(), 3) << bytes;
  }

  // A good file is simply replaced, never moved aside.
  QFile::remove(file() + QStringLiteral(".bad"));
  // The file now holds the valid history saved in the last round.
  FindingHistoryStore::save(FindingHistory{});
  EXPECT_FALSE(QFileInfo::exists(file() + QStringLiteral(".bad")));
}

TEST_F(FindingHistoryStoreTest, DecodeAcceptsOffsetsAndKeepsTheVersion) {
  // The unknown key is ignored, and 10:15 at +01:00 is compared as the same instant as 09:15 UTC.
  const auto file = FindingHistoryStore::decode(
      "{\"version\": 1, \"extra\": true, \"records\": {\"a#name:x\": {\"firstSeen\": \"2026-03-01T10:15:00+01:00\", "
      "\"lastSeen\": \"2026-03-01T09:15:00Z\"}}}");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->version, 1);
  EXPECT_EQ(file->records.value(QStringLiteral("a#name:x")).firstSeen, at("2026-03-01T09:15:00Z"));
  // decode hands back a version that load would not use, so refusing a version is not its task.
  EXPECT_EQ(FindingHistoryStore::decode("{\"version\": 7, \"records\": {}}")->version, 7);
}

TEST_F(FindingHistoryStoreTest, AFolderThatCannotBeCreatedIsNotWritten) {
  put("{}");  // findings.json is a regular file; a folder cannot be made inside it
  FindingHistoryStore::setDirectory(file() + QStringLiteral("/sub"));
  FindingHistoryStore::save(goldenHistory());
  EXPECT_FALSE(QFileInfo::exists(file() + QStringLiteral("/sub/findings.json")));
  EXPECT_EQ(FindingHistoryStore::load(), FindingHistory{});
}

}  // namespace
