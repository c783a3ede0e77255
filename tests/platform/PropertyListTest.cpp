/*
 * Checks the property list reader with a fixture of mixed value types, a round trip through its
 * own XML writer, input it must refuse, and reals parsed under foreign locales. Both readFile and
 * parse answer with an optional, so a test asserts has_value before it looks at the content. Files
 * a test makes itself live in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include <clocale>
#include <string>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "platform/PropertyList.h"

namespace {

TEST(PropertyListTest, ReadsXmlWithEveryType) {
  const auto value = PropertyList::readFile(testsupport::fixture(QStringLiteral("plist/agent.plist")));
  ASSERT_TRUE(value.has_value());
  const QVariantMap map = value->toMap();
  EXPECT_EQ(map.value(QStringLiteral("Label")).toString(), QStringLiteral("com.example.agent"));
  EXPECT_EQ(map.value(QStringLiteral("ProgramArguments")).toList().size(), 2);
  // The type is compared because toBool would also accept a number or a string.
  EXPECT_EQ(map.value(QStringLiteral("RunAtLoad")).typeId(), QMetaType::Bool);
  EXPECT_EQ(map.value(QStringLiteral("StartInterval")).toLongLong(), 300);
  EXPECT_EQ(map.value(QStringLiteral("Nice")).toLongLong(), -5);
  EXPECT_EQ(map.value(QStringLiteral("Ratio")).toDouble(), 0.5);
  EXPECT_EQ(map.value(QStringLiteral("When")).toDateTime(), QDateTime::fromString(QStringLiteral("2024-01-02T03:04:05Z"), Qt::ISODate));
  EXPECT_EQ(map.value(QStringLiteral("Blob")).toByteArray(), QByteArray("hello"));
}

TEST(PropertyListTest, XmlRoundTrip) {
  const auto value = PropertyList::readFile(testsupport::fixture(QStringLiteral("plist/agent.plist")));
  ASSERT_TRUE(value.has_value());
  // Values are compared, not bytes, so the writer may lay out its XML differently from the
  // fixture.
  const auto again = PropertyList::parse(PropertyList::toXml(*value));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->toMap(), value->toMap());
}

TEST(PropertyListTest, RejectsWhatIsNotARegularPropertyList) {
  QTemporaryDir dir;
  EXPECT_FALSE(PropertyList::readFile(testsupport::fixture(QStringLiteral("plist/broken.plist"))).has_value());
  EXPECT_FALSE(PropertyList::readFile(dir.path() + QStringLiteral("/missing.plist")).has_value());
  EXPECT_FALSE(PropertyList::readFile(dir.path()).has_value());
  // Nobody opens the write end, so a plain blocking open for reading would hang here.
  const QString fifo = dir.path() + QStringLiteral("/fifo.plist");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  EXPECT_FALSE(PropertyList::readFile(fifo).has_value());  // must not block
  EXPECT_FALSE(PropertyList::readFile(testsupport::fixture(QStringLiteral("plist/agent.plist")), 10).has_value());
}

}  // namespace

TEST(PropertyListTest, RealsAreReadTheSameUnderEveryLocale) {
  struct Case {
    const char* xml;
    double value;
  };
  // Under a comma locale strtod stops at the point and reads "0.5" as 0; "12" has no mark and
  // reads the same everywhere.
  const Case cases[] = {{"0.5", 0.5}, {"-2.25", -2.25}, {"1e3", 1000}, {"12", 12}};
  // Locales whose decimal mark is a comma, or whose case rules differ; each is tried when installed.
  const char* locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8"};
  // Copied into a string, since a later setlocale call may overwrite the storage the returned
  // pointer names.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  int tried = 0;
  for (const char* name : locales) {
    // A null return means the locale is not installed, and the current one stays in force.
    if (!std::setlocale(LC_ALL, name)) continue;
    ++tried;
    for (const Case& c : cases) {
      const QByteArray xml = QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><real>") + c.xml +
                             "</real></plist>";
      const std::optional<QVariant> parsed = PropertyList::parse(xml);
      ASSERT_TRUE(parsed.has_value()) << name << " " << c.xml;
      EXPECT_DOUBLE_EQ(parsed->toDouble(), c.value) << name << " " << c.xml;
    }
  }
  std::setlocale(LC_ALL, before.c_str());
  // With no locale tried the loop checked nothing, so the test reports a skip, not a pass.
  if (tried == 0) GTEST_SKIP() << "none of de_DE, fr_FR or tr_TR is installed";
}
