/*
 * Checks how chats are read from JSON and written back. Decoding is strict: a missing required key
 * or a value of the wrong type gives no result rather than a default. Encoding has one fixed form,
 * so a stored chat that is read and written again must give the same bytes. Most tests start from
 * one of two good samples, change a single key in a fresh copy and look at the outcome. Number,
 * string and id formats are then tested by themselves, since the byte comparison depends on them.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "models/CanonicalJson.h"
#include "models/ChatId.h"
#include "models/ChatMessage.h"
#include "models/ChatSummary.h"
#include "support/TestSupport.h"

namespace {

// Parses afresh on each call, so a test can edit its copy without affecting the next case. Broken
// JSON would give an empty object, not an error.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

const char* const kSummary =
    R"({"createdAt":1.5,"id":"0F1E2D3C-4B5A-4968-8776-655443322110","pinned":true,"preview":"p",)"
    R"("provider":"Claude","questionCount":2,"title":"t","updatedAt":2.25})";
// Holds all the optional fields as well as the required ones, so removing one key tests just that
// key.
const char* const kMessage =
    R"({"duration":3.5,"id":"0B8E1D2C-3F4A-4B5C-8D6E-7F8091A2B3C4","provider":"claude","role":"assistant",)"
    R"("snapshot":"s","snapshotDate":1,"text":"hi","timestamp":2})";

TEST(ChatCodecTest, SummaryNeedsEveryKeyWithItsType) {
  const auto full = ChatSummary::fromJson(parse(kSummary));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->questionCount, 2);
  EXPECT_EQ(full->updatedAt.seconds, 2.25);
  EXPECT_TRUE(full->pinned);
  EXPECT_EQ(ChatId::text(full->id), QStringLiteral("0F1E2D3C-4B5A-4968-8776-655443322110"));

  // The keys come from the sample itself, so a field added there is also tested as required.
  for (const QString& key : parse(kSummary).keys()) {
    QJsonObject object = parse(kSummary);
    object.remove(key);
    EXPECT_FALSE(ChatSummary::fromJson(object)) << "without " << key.toStdString();
  }
  struct Case {
    const char* key;
    QJsonValue value;
  };
  // Nothing is converted: the text "2" is not a count, 1 is not a boolean, and a date must be a
  // number. An id needs its dashes, no braces and only hex digits.
  const Case wrong[] = {
      {"questionCount", 2.5},
      {"questionCount", QStringLiteral("2")},
      {"pinned", QStringLiteral("true")},
      {"pinned", 1},
      {"createdAt", QStringLiteral("2026-01-01T00:00:00Z")},
      {"title", QJsonValue::Null},
      {"id", QStringLiteral("{0F1E2D3C-4B5A-4968-8776-655443322110}")},
      {"id", QStringLiteral("0F1E2D3C4B5A49688776655443322110")},
      {"id", QStringLiteral("0F1E2D3C-4B5A-4968-8776-65544332211G")},
  };
  for (const Case& c : wrong) {
    QJsonObject object = parse(kSummary);
    object.insert(QLatin1String(c.key), c.value);
    // The value is wrapped in an array for printing because a QJsonDocument holds only an array or
    // an object at its root.
    EXPECT_FALSE(ChatSummary::fromJson(object)) << c.key << " = " << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
  }
  // A whole number written with a fraction is still a whole number; unknown keys are ignored.
  QJsonObject tolerant = parse(kSummary);
  tolerant.insert(QStringLiteral("questionCount"), 3.0);
  tolerant.insert(QStringLiteral("colour"), QStringLiteral("red"));
  ASSERT_TRUE(ChatSummary::fromJson(tolerant));
  EXPECT_EQ(ChatSummary::fromJson(tolerant)->questionCount, 3);
}

TEST(ChatCodecTest, MessageRolesOptionalsAndWrongTypes) {
  const auto full = ChatMessage::fromJson(parse(kMessage));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->role, ChatMessage::Role::assistant);
  EXPECT_EQ(full->duration, 3.5);
  EXPECT_EQ(full->snapshotDate, ChatDate{1});

  for (const char* required : {"id", "role", "text", "timestamp"}) {
    QJsonObject object = parse(kMessage);
    object.remove(QLatin1String(required));
    EXPECT_FALSE(ChatMessage::fromJson(object)) << "without " << required;
  }
  for (const char* optional : {"snapshot", "snapshotDate", "provider", "duration"}) {
    QJsonObject object = parse(kMessage);
    object.remove(QLatin1String(optional));
    const auto message = ChatMessage::fromJson(object);
    ASSERT_TRUE(message) << "without " << optional;
    // Written back, the absent field is left out rather than written as null.
    EXPECT_EQ(message->toJson(), object) << optional;
  }
  struct Case {
    const char* key;
    QJsonValue value;
  };
  // Role names are case-sensitive. A provider that is null fails, although a missing one is
  // accepted.
  const Case wrong[] = {
      {"role", QStringLiteral("system")}, {"role", QStringLiteral("User")}, {"duration", QStringLiteral("3.5")},
      {"provider", QJsonValue::Null},     {"snapshotDate", true},           {"timestamp", QStringLiteral("2")},
  };
  for (const Case& c : wrong) {
    QJsonObject object = parse(kMessage);
    object.insert(QLatin1String(c.key), c.value);
    EXPECT_FALSE(ChatMessage::fromJson(object)) << c.key;
  }
  for (const char* role : {"user", "assistant", "failure"}) {
    QJsonObject object = parse(kMessage);
    object.insert(QStringLiteral("role"), QLatin1String(role));
    ASSERT_TRUE(ChatMessage::fromJson(object)) << role;
    // Goes from name to role and back, so each role must be written with the name it was read
    // from.
    EXPECT_EQ(toRaw(ChatMessage::fromJson(object)->role), QLatin1String(role));
  }
  // One bad turn makes the whole list undecodable.
  EXPECT_FALSE(chatMessagesFromJson(QJsonArray{parse(kMessage), QJsonObject{}}));
  // An empty array is a valid list with no turns, which differs from the failed result above.
  EXPECT_EQ(chatMessagesFromJson(QJsonArray{})->size(), 0);
}

// Equal bytes need more than equal values: key order, number format and string escapes must all
// match what the stored chat uses.
TEST(ChatCodecTest, StoredChatReadsAndWritesBackByteForByte) {
  QFile file(testsupport::fixture(QStringLiteral("chats/0F1E2D3C-4B5A-4968-8776-655443322110.json")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const QJsonObject root = QJsonDocument::fromJson(bytes).object();
  const auto summary = ChatSummary::fromJson(root.value(QStringLiteral("summary")).toObject());
  const auto messages = chatMessagesFromJson(root.value(QStringLiteral("messages")));
  // Both results are dereferenced below, so the test has to stop here if either failed to decode.
  ASSERT_TRUE(summary);
  ASSERT_TRUE(messages);
  ASSERT_EQ(messages->size(), 3);
  // Compared exactly, not within a tolerance, because a lost microsecond digit would also change
  // the written bytes.
  EXPECT_EQ(messages->at(0).timestamp.seconds, 787929600.123456);
  // The writer leaves this line separator as raw UTF-8 but escapes the slashes in the path below,
  // so the sample covers both treatments.
  EXPECT_TRUE(messages->at(0).text.contains(QChar(0x2028)));
  EXPECT_TRUE(messages->at(0).text.contains(QStringLiteral("/tmp/x.sock")));

  const QByteArray written = CanonicalJson::write(QJsonObject{{QStringLiteral("messages"), chatMessagesToJson(*messages)},
                                                              {QStringLiteral("summary"), summary->toJson()},
                                                              {QStringLiteral("version"), 1}});
  EXPECT_EQ(written, bytes);
}

TEST(ChatCodecTest, CanonicalNumbersAndStrings) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values have no decimal point, and others use the few digits needed to read back the same
  // double. Very small and very large values take an exponent with a sign and at least two digits,
  // so 1e-7 is written "1e-07".
  const Case numbers[] = {
      {1, "1"},          {0, "0"},       {-3, "-3"},
      {0.1, "0.1"},      {12.5, "12.5"}, {787929600.123456, "787929600.123456"},
      {1e-7, "1e-07"},   {1e20, "1e+20"}, {-0.000001, "-1e-06"},
  };
  for (const Case& c : numbers) {
    EXPECT_EQ(CanonicalJson::number(c.value), QByteArray(c.text)) << c.text;
    // Whatever the form, it reads back as the same double.
    EXPECT_EQ(QJsonDocument::fromJson("[" + CanonicalJson::number(c.value) + "]").array().at(0).toDouble(), c.value);
  }
  EXPECT_EQ(CanonicalJson::quoted(QString::fromUtf8("a/b\"c\\d\n\t\x01\xE2\x80\xA8\xC3\xA9")),
            QByteArray("\"a\\/b\\\"c\\\\d\\n\\t\\u0001\xE2\x80\xA8\xC3\xA9\""));
  // Keys are given out of order at both levels and must come out sorted, with no white space
  // between the parts.
  EXPECT_EQ(CanonicalJson::write(QJsonObject{{QStringLiteral("b"), QJsonObject{{QStringLiteral("z"), 1}, {QStringLiteral("a"), true}}},
                                             {QStringLiteral("a"), QJsonArray{}}}),
            QByteArray(R"({"a":[],"b":{"a":true,"z":1}})"));
}

TEST(ChatCodecTest, IdsParseOnlyInTheirOneForm) {
  struct Case {
    const char* text;
    bool valid;
  };
  // An id is 36 characters of hex digits with dashes in fixed places, in either letter case. The
  // path row is also 36 characters long, so a length check alone would let it through; it fails on
  // its characters and dash positions.
  const Case cases[] = {
      {"0F1E2D3C-4B5A-4968-8776-655443322110", true},
      {"0f1e2d3c-4b5a-4968-8776-655443322110", true},
      {"{0F1E2D3C-4B5A-4968-8776-655443322110}", false},
      {"0F1E2D3C4B5A49688776655443322110", false},
      {"0F1E2D3C-4B5A-4968-8776-65544332211", false},
      {"0F1E2D3C-4B5A-4968-8776-6554433221100", false},
      {"0F1E2D3C_4B5A-4968-8776-655443322110", false},
      {"../../../../../etc/passwd-0000000000", false},
      {"00000000-0000-0000-0000-000000000000", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ChatId::parse(QLatin1String(c.text)).has_value(), c.valid) << c.text;
  // Text is written in upper case, so an id read in lower case comes back in the single spelling
  // used for storage.
  EXPECT_EQ(ChatId::text(*ChatId::parse(QStringLiteral("0f1e2d3c-4b5a-4968-8776-655443322110"))),
            QStringLiteral("0F1E2D3C-4B5A-4968-8776-655443322110"));
}

}  // namespace
