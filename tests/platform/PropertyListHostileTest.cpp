/*
 * Feeds PropertyList odd, self-referring, oversized and randomly damaged input, and checks that
 * parsing ends with the right status and that output too large for the limit is refused. Inputs
 * are fixtures or come from binaryList() and array(), which lay out the binary format by hand so
 * that references can point anywhere, even back at their own object. parseChecked() serves where
 * the reason for a failure counts, parse() where the value is enough.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <random>

#include "platform/PropertyList.h"

namespace {

// A fixture that cannot be opened fails the test but does not end it; the caller goes on with
// empty bytes.
QByteArray fixtureBytes(const char* name) {
  QFile file(testsupport::fixture(QStringLiteral("plist/")) + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

// A binary list of the given objects (each already encoded, references one byte), top object last.
QByteArray binaryList(const QList<QByteArray>& objects) {
  QByteArray out = "bplist00";
  QList<quint64> offsets;
  for (const QByteArray& object : objects) {
    // Offsets count from the start of the file, header included, so the first object is at 8.
    offsets << quint64(out.size());
    out += object;
  }
  const quint64 tableAt = quint64(out.size());
  for (quint64 offset : offsets) {
    // Two bytes, high one first, to agree with the offset size in the trailer: 4012 is written as
    // 0F AC. Objects must therefore begin below 65536.
    out += char(offset >> 8);
    out += char(offset & 0xFF);
  }
  QByteArray trailer(32, '\0');
  trailer[6] = 2;  // offset size
  trailer[7] = 1;  // reference size
  auto put = [&](int at, quint64 v) {
    for (int i = 7; i >= 0; --i, v >>= 8) trailer[at + i] = char(v & 0xFF);
  };
  // Object count, index of the top object and position of the offset table, each eight bytes with
  // the high byte first.
  put(8, quint64(objects.size()));
  put(16, quint64(objects.size() - 1));
  put(24, tableAt);
  return out + trailer;
}

// Type and count share the first byte, so {0, 0} becomes A2 00 00. This works for up to 14
// references; a low half of 15 means that the count follows as a separate integer.
QByteArray array(std::initializer_list<int> refs) {
  QByteArray out(1, char(0xA0 | int(refs.size())));
  for (int ref : refs) out += char(ref);
  return out;
}

TEST(PropertyListHostileTest, AStringOrKeyHoldingNulIsReadWithItsLength) {
  const auto value = PropertyList::parse(fixtureBytes("nul-label.plist"));
  ASSERT_TRUE(value.has_value());
  const QVariantMap map = value->toMap();
  // Text cut at the NUL would end at com.example.nul, and the key below would pass for a plain
  // KeepAlive.
  EXPECT_EQ(map.value(QStringLiteral("Label")).toString(), QStringLiteral("com.example.nul") + QChar(0) + QStringLiteral("hidden"));
  EXPECT_TRUE(map.contains(QStringLiteral("KeepAlive") + QChar(0)));
  EXPECT_EQ(map.value(QStringLiteral("Program")).toString(), QStringLiteral("/bin/true"));
}

TEST(PropertyListHostileTest, BinaryListsReadEveryType) {
  const auto value = PropertyList::parse(fixtureBytes("seed-binary.plist"));
  ASSERT_TRUE(value.has_value());
  const QVariantMap map = value->toMap();
  EXPECT_EQ(map.value(QStringLiteral("Label")).toString(), QStringLiteral("com.example.seed"));
  EXPECT_EQ(map.value(QStringLiteral("ProgramArguments")).toList().size(), 2);
  // Checks the type itself, because an integer 1 would also convert to true.
  EXPECT_EQ(map.value(QStringLiteral("RunAtLoad")).typeId(), QMetaType::Bool);
  EXPECT_EQ(map.value(QStringLiteral("StartInterval")).toLongLong(), 300);
  EXPECT_EQ(map.value(QStringLiteral("Nice")).toLongLong(), -5);
  EXPECT_EQ(map.value(QStringLiteral("Ratio")).toDouble(), 0.5);
  EXPECT_EQ(map.value(QStringLiteral("Blob")).toByteArray(), QByteArray("hello"));
  EXPECT_EQ(map.value(QStringLiteral("Env")).toMap().value(QStringLiteral("B")).toString(), QStringLiteral("\u05d0\u202e"));
}

// Shared references and cycles: the work stays bounded and the result says why it failed.
TEST(PropertyListHostileTest, SharedAndCyclicReferencesAreBounded) {
  // Forty arrays each holding the one before twice: 2^40 objects once expanded.
  QList<QByteArray> doubling{QByteArray("\x51x", 2)};
  // Object i refers twice to object i - 1, so 40 arrays of three bytes each are enough.
  for (int i = 1; i <= 40; ++i) doubling << array({i - 1, i - 1});
  // A 4000-character text shared 100 × 100 times: a small tree, 40 MB of XML.
  QList<QByteArray> wide{QByteArray("\x5F\x11\x0F\xA0", 4) + QByteArray(4000, 'w')};
  // AF announces a separate count, and 10 64 is the one-byte integer 100, more than array() can
  // express.
  QByteArray hundred(1, char(0xAF));
  hundred += QByteArray("\x10\x64", 2);
  wide << hundred + QByteArray(100, char(0));
  wide << hundred + QByteArray(100, char(1));

  // A cycle has no finite tree and is malformed; doubling has one, but far too large, and is
  // tooComplex.
  struct Case {
    const char* name;
    QByteArray bytes;
    PropertyList::Status status;
  } const cases[] = {
      {"doubling", binaryList(doubling), PropertyList::Status::tooComplex},
      {"self", binaryList({array({0})}), PropertyList::Status::malformed},
      {"loop", binaryList({array({1}), array({0})}), PropertyList::Status::malformed},
      {"wide", binaryList(wide), PropertyList::Status::ok},
  };
  for (const Case& c : cases) {
    const PropertyList::Parsed parsed = PropertyList::parseChecked(c.bytes);
    EXPECT_EQ(parsed.status, c.status) << c.name;
    // A list that parses, as wide should, must still be refused as XML: no value at all, not a
    // shortened text.
    if (parsed.value) {
      EXPECT_FALSE(PropertyList::toXml(*parsed.value, PropertyList::kMaxXmlBytes).has_value()) << c.name;
    }
  }
}

// Deterministic mutations of XML and binary seeds: nothing may crash, hang or assert.
TEST(PropertyListHostileTest, MutatedListsNeverCrash) {
  const QByteArray seeds[] = {fixtureBytes("agent.plist"), fixtureBytes("seed-binary.plist"), fixtureBytes("nul-label.plist")};
  // The fixed seed repeats the same mutations on every run, so a failure can be reproduced.
  std::mt19937 random(20261216);
  // Gives 0 to n - 1; the lower bound of 1 keeps the division valid when n is 0.
  auto pick = [&](int n) { return int(random() % uint(std::max(1, n))); };
  constexpr int kPerSeed = 20000;
  int parsed = 0;
  for (const QByteArray& seed : seeds) {
    for (int round = 0; round < kPerSeed; ++round) {
      QByteArray bytes = seed;
      const int edits = 1 + pick(4);
      for (int e = 0; e < edits; ++e) {
        const int at = pick(int(bytes.size()));
        switch (pick(7)) {
          case 0: bytes[at] = char(random()); break;
          case 1: bytes[at] = char(bytes[at] ^ (1 << pick(8))); break;
          case 2: bytes.insert(at, char(random())); break;
          case 3: bytes.remove(at, 1 + pick(8)); break;
          case 4: bytes[at] = char(pick(2) ? 0 : 0xFF); break;
          case 5: bytes.insert(at, bytes.mid(pick(int(bytes.size())), 1 + pick(16))); break;
          case 6: bytes[int(bytes.size()) - 1 - pick(32)] = char(random()); break;  // the binary trailer
        }
        // A removal can take the last byte, and the next edit needs one to work on.
        if (bytes.isEmpty()) bytes = seed;
      }
      const PropertyList::Parsed result = PropertyList::parseChecked(bytes);
      if (result.value) {
        ++parsed;
        // The result is dropped, as the call only has to return.
        PropertyList::toXml(*result.value, PropertyList::kMaxXmlBytes);
      }
    }
  }
  EXPECT_GT(parsed, 0);  // the mutations are not all rejected at the first byte
}

}  // namespace
