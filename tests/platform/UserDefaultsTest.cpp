/*
 * Exercises the JSON settings store and the typed reads that Prefs puts on top of it, each test
 * working in a temporary folder of its own. A store is opened on a domain name and a folder,
 * changed through setObject(), setObjects() or removeObject(), and flushed by synchronize(). A
 * second store on the same folder then shows what reached the disk, so the first one has to be
 * flushed or destroyed before that check.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "models/RawValue.h"
#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"
#include "services/Prefs.h"

namespace {

// The enumerators have the implicit values 0 to 3, which are not the stored numbers: five is 3
// here but 5 in the settings. A cast therefore cannot replace fromRaw() below.
enum class Interval { paused, one, two, five };

}  // namespace

// The specialization has to stand in the namespace of the primary template and before
// Prefs::value() is first used with Interval, which is why the unnamed namespace is closed around
// it. A number outside the list, such as 3 or 1.5, gives nullopt and lets the caller's fallback
// apply.
template <>
std::optional<Interval> fromRaw<Interval, double>(const double& raw) {
  if (raw == 0) return Interval::paused;
  if (raw == 1) return Interval::one;
  if (raw == 2) return Interval::two;
  if (raw == 5) return Interval::five;
  return std::nullopt;
}

namespace {

// The domain also names the file: the store keeps its values in com.example.test.json inside the
// folder it is given.
const QString kDomain = QStringLiteral("com.example.test");

TEST(UserDefaultsTest, ValuesKeepTheirTypesAcrossReopen) {
  QTemporaryDir dir;
  // The 123 milliseconds matter: a store that kept whole seconds would fail the comparison after
  // the reopen.
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
  {
    // This store goes out of scope before the second one opens. Nothing calls synchronize(), so
    // pending changes must be written by the destructor at the latest.
    UserDefaults d(kDomain, dir.path());
    d.setObject(5, QStringLiteral("int"));
    d.setObject(QStringLiteral("5"), QStringLiteral("text"));
    // A whole number given as a double has to come back as a double, so 2.0 must not turn into the
    // integer 2 in the file.
    d.setObject(2.0, QStringLiteral("real"));
    d.setObject(2.5, QStringLiteral("fraction"));
    d.setObject(true, QStringLiteral("bool"));
    d.setObject(QVariantList{0, 1}, QStringLiteral("ints"));
    d.setObject(QStringList{QStringLiteral("a")}, QStringLiteral("texts"));
    d.setObject(date, QStringLiteral("date"));
    // A map that happens to have the key "$date" must return as a map and must not be taken for a
    // stored date.
    d.setObject(QVariantMap{{QStringLiteral("$date"), QStringLiteral("not a date")}}, QStringLiteral("dict"));
  }
  UserDefaults d(kDomain, dir.path());
  // The value went in as an int and comes back as a 64-bit integer; integers have one type after a
  // reload, whatever their width was before.
  EXPECT_EQ(d.object(QStringLiteral("int")).typeId(), QMetaType::LongLong);
  EXPECT_EQ(d.object(QStringLiteral("int")).toLongLong(), 5);
  EXPECT_EQ(d.object(QStringLiteral("text")).typeId(), QMetaType::QString);
  EXPECT_EQ(d.object(QStringLiteral("text")).toString(), QStringLiteral("5"));
  EXPECT_EQ(d.object(QStringLiteral("real")).typeId(), QMetaType::Double);
  EXPECT_EQ(d.object(QStringLiteral("fraction")).toDouble(), 2.5);
  EXPECT_EQ(d.object(QStringLiteral("bool")).typeId(), QMetaType::Bool);
  EXPECT_EQ(d.object(QStringLiteral("ints")).toList(), (QVariantList{qlonglong(0), qlonglong(1)}));
  EXPECT_EQ(d.object(QStringLiteral("texts")).toList(), (QVariantList{QStringLiteral("a")}));
  EXPECT_EQ(d.object(QStringLiteral("date")).typeId(), QMetaType::QDateTime);
  EXPECT_EQ(d.object(QStringLiteral("date")).toDateTime(), date);
  EXPECT_EQ(d.object(QStringLiteral("dict")).toMap().value(QStringLiteral("$date")).toString(),
            QStringLiteral("not a date"));
}

TEST(UserDefaultsTest, FileIsPrivateSortedAndVersioned) {
  QTemporaryDir dir;
  // The store has to create this subfolder itself, so the permissions checked below are the
  // store's doing and not those QTemporaryDir gave its own folder.
  UserDefaults d(kDomain, dir.path() + QStringLiteral("/sub"));
  d.setObject(1, QStringLiteral("b"));
  // Set after "b" on purpose: insertion order would put "b" first in the file, and sorted order
  // puts "a" first.
  d.setObject(1, QStringLiteral("a"));
  d.synchronize();  // changes are written at the end of the event-loop turn
  QFile file(d.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_LT(text.indexOf("\"a\""), text.indexOf("\"b\""));
  EXPECT_TRUE(text.contains("\"version\": 1"));
  EXPECT_EQ(QFileInfo(d.filePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/sub")).permissions() & QFileDevice::ReadOther, 0);
}

TEST(UserDefaultsTest, CorruptFileIsMovedAsideNotOverwritten) {
  // Three ways to be unusable: text that is not JSON, JSON whose top level is an array, and a
  // well-formed file with version 2 where the store writes version 1.
  for (const QByteArray& content : {QByteArray("{not json"), QByteArray("[1,2]"),
                                    QByteArray(R"({"version": 2, "values": {}})")}) {
    QTemporaryDir dir;
    const QString path = dir.path() + QLatin1Char('/') + kDomain + QStringLiteral(".json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    UserDefaults d(kDomain, dir.path());
    EXPECT_TRUE(d.keys().isEmpty());
    // The copy is looked for without a synchronize() in between, so the old content must have been
    // moved by the time this call returns.
    d.setObject(1, QStringLiteral("k"));
    QFile aside(path + QStringLiteral(".bad"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << content.constData();
    EXPECT_EQ(aside.readAll(), content);
  }
}

// A settings file past the size limit is not read at all (one of 300 MB took 643 MB and five
// seconds at start), and is kept rather than overwritten.
TEST(UserDefaultsTest, AnOversizedFileIsKeptUnread) {
  QTemporaryDir dir;
  const QString path = dir.path() + QLatin1Char('/') + kDomain + QStringLiteral(".json");
  QByteArray content = R"({"version": 1, "values": {"a": 1}})";
  // The padding alone is as long as the limit, so the JSON in front takes the file past it. As the
  // text would parse, its size is the one reason left to refuse it.
  content += QByteArray(PrivateFiles::kMaxFileBytes, ' ');  // still valid JSON
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  EXPECT_EQ(UserDefaults::readFile(path).status, UserDefaults::FileRead::Status::unreadable);
  EXPECT_TRUE(UserDefaults::readFile(path).problem.contains(QStringLiteral("larger than 16 MB")));
  UserDefaults d(kDomain, dir.path());
  EXPECT_FALSE(d.contains(QStringLiteral("a")));
  // Flushing a new value makes the store write to the original path. The size of the .bad file
  // then shows that the old content was kept whole.
  d.setObject(2, QStringLiteral("b"));
  d.synchronize();
  EXPECT_EQ(QFileInfo(path + QStringLiteral(".bad")).size(), content.size());
}

TEST(UserDefaultsTest, ChangeSignalOnlyOnRealChange) {
  QTemporaryDir dir;
  UserDefaults d(kDomain, dir.path());
  QSignalSpy spy(&d, &UserDefaults::valueChanged);
  d.setObject(1, QStringLiteral("k"));
  d.setObject(1, QStringLiteral("k"));
  d.setObject(QStringLiteral("1"), QStringLiteral("k"));  // same text, other type
  d.removeObject(QStringLiteral("k"));
  d.removeObject(QStringLiteral("k"));
  // The three signals are the first set, the change from the number 1 to the text "1", and the
  // first removal. Setting an equal value or removing an absent key gives none.
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("k"));
}

TEST(UserDefaultsTest, BatchSignalsOnlyRealChanges) {
  QTemporaryDir dir;
  UserDefaults d(kDomain, dir.path());
  d.setObject(1, QStringLiteral("same"));
  d.setObject(2, QStringLiteral("gone"));
  QSignalSpy spy(&d, &UserDefaults::valueChanged);
  // A null QVariant in the batch removes its key. Here "same" is unchanged and "absent" was never
  // there, so the signals left are one for the new "retyped" and one for the removed "gone".
  d.setObjects({{QStringLiteral("same"), 1},
                {QStringLiteral("retyped"), 1.0},
                {QStringLiteral("gone"), QVariant()},
                {QStringLiteral("absent"), QVariant()}});
  QStringList changed;
  for (const QList<QVariant>& signal : spy) changed.append(signal.at(0).toString());
  // Sorting keeps the test independent of the order in which a batch announces its keys.
  changed.sort();
  EXPECT_EQ(changed, (QStringList{QStringLiteral("gone"), QStringLiteral("retyped")}));
  d.synchronize();
  UserDefaults again(kDomain, dir.path());
  EXPECT_EQ(again.object(QStringLiteral("retyped")).typeId(), QMetaType::Double);
  EXPECT_FALSE(again.contains(QStringLiteral("gone")));
}

// Two stores on one file, as two windows of one account have: each write puts only its own
// changes over what the file holds, and each read sees the other's, so "Forget Consent" in one
// is not undone by a write in the other.
TEST(UserDefaultsTest, TwoStoresOnOneFileKeepEachOthersChanges) {
  QTemporaryDir dir;
  const QString consent = QStringLiteral("AskConsentGranted");
  UserDefaults a(kDomain, dir.path());
  UserDefaults b(kDomain, dir.path());
  a.setObject(true, consent);
  a.synchronize();
  // b was opened before a wrote the value, so it can know of it only by reading the file again.
  EXPECT_TRUE(b.boolForKey(consent));

  // A's change is still pending when B forgets consent and writes.
  a.setObject(5, QStringLiteral("interval"));
  // The spy starts after a's own change to "interval", so the first signal it records is the one
  // for b's removal.
  QSignalSpy seen(&a, &UserDefaults::valueChanged);
  b.removeObject(consent);
  b.synchronize();
  a.synchronize();
  EXPECT_FALSE(a.contains(consent));
  EXPECT_FALSE(a.boolForKey(consent));
  // wait() reports signals that arrive while it runs the event loop, so a must announce the other
  // store's change from there; one sent during synchronize() would not satisfy it.
  ASSERT_TRUE(seen.wait(5000));
  EXPECT_EQ(seen.at(0).at(0).toString(), consent);

  // And once more with A writing after a read of its own.
  a.setObject(true, consent);
  a.synchronize();
  b.removeObject(consent);
  b.synchronize();
  // a once wrote consent itself. Writing "other" now must not bring that flushed value back over
  // b's removal.
  a.setObject(QStringLiteral("x"), QStringLiteral("other"));
  a.synchronize();

  UserDefaults fresh(kDomain, dir.path());
  EXPECT_FALSE(fresh.contains(consent));
  EXPECT_EQ(fresh.object(QStringLiteral("interval")).toLongLong(), 5);
  EXPECT_EQ(fresh.object(QStringLiteral("other")).toString(), QStringLiteral("x"));
  EXPECT_FALSE(b.contains(consent));
  EXPECT_EQ(b.object(QStringLiteral("other")).toString(), QStringLiteral("x"));
}

TEST(UserDefaultsTest, BoolReading) {
  QTemporaryDir dir;
  UserDefaults d(kDomain, dir.path());
  struct Case {
    QVariant value;
    bool expected;
  };
  // Text is true for YES, true or a nonzero number: " 007" passes despite the space and the zeros,
  // "0" does not. A date or a list is false although a value is stored.
  const Case cases[] = {
      {true, true},
      {false, false},
      {0, false},
      {2, true},
      {0.0, false},
      {QStringLiteral("YES"), true},
      {QStringLiteral("true"), true},
      {QStringLiteral("no"), false},
      {QStringLiteral("0"), false},
      {QStringLiteral(" 007"), true},
      {QDateTime::currentDateTimeUtc(), false},
      {QVariantList{1}, false},
  };
  for (const auto& c : cases) {
    d.setObject(c.value, QStringLiteral("k"));
    EXPECT_EQ(d.boolForKey(QStringLiteral("k")), c.expected) << c.value.toString().toStdString();
  }
}

TEST(PrefsTest, TypedReads) {
  QTemporaryDir dir;
  UserDefaults d(kDomain, dir.path());
  const QString k = QStringLiteral("k");

  // Setting a null value removes the key, which makes flag() return its fallback of true.
  Prefs::set(QVariant(), k, d);
  EXPECT_TRUE(Prefs::flag(k, true, d));
  Prefs::set(0, k, d);
  EXPECT_FALSE(Prefs::flag(k, true, d));
  Prefs::set(QDateTime::currentDateTimeUtc(), k, d);
  // The fallback stands in for an absent key only. A stored date is no flag, and the answer is
  // false, not the fallback of true.
  EXPECT_FALSE(Prefs::flag(k, true, d));
  EXPECT_TRUE(Prefs::date(k, d).has_value());

  Prefs::set(2, k, d);
  EXPECT_EQ(Prefs::doubleValue(k, 9.0, d), 2.0);
  EXPECT_FALSE(Prefs::date(k, d).has_value());
  Prefs::set(QStringLiteral("2"), k, d);
  // An integer 2 is read as 2.0, but the text "2" is not converted and gives the fallback of 9.0.
  EXPECT_EQ(Prefs::doubleValue(k, 9.0, d), 9.0);

  Prefs::set(QVariant(), k, d);
  EXPECT_FALSE(d.contains(k));
  EXPECT_EQ(Prefs::doubleValue(k, 9.0, d), 9.0);
}

TEST(PrefsTest, ValueTakesOnlyExactRawNumbers) {
  QTemporaryDir dir;
  UserDefaults d(kDomain, dir.path());
  const QString k = QStringLiteral("RefreshInterval");
  struct Case {
    QVariant stored;
    Interval expected;
  };
  // 5 and 5.0 both reach fromRaw() as 5.0 and give five. The text "5" and the bool true are not
  // numbers, and 3 and 1.5 have no enumerator, so these take the fallback, two.
  const Case cases[] = {
      {QVariant(), Interval::two},      {5, Interval::five},       {5.0, Interval::five},
      {0, Interval::paused},            {QStringLiteral("5"), Interval::two}, {3, Interval::two},
      {1.5, Interval::two},             {true, Interval::two},
  };
  for (const auto& c : cases) {
    Prefs::set(c.stored, k, d);
    EXPECT_EQ(Prefs::value(k, Interval::two, d), c.expected) << c.stored.toString().toStdString();
  }
}

TEST(PrefsTest, SeparateDefaultsObjectsDoNotShareValues) {
  QTemporaryDir a, b;
  UserDefaults one(kDomain, a.path()), two(kDomain, b.path());
  Prefs::set(true, QStringLiteral("k"), one);
  EXPECT_FALSE(two.contains(QStringLiteral("k")));
}

}  // namespace
