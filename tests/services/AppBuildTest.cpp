/*
 * Checks the build's own facts: its version and build number, the rule that decides whether an
 * update key counts as configured, and the form of the web and mail links.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include "services/AppBuild.h"
#include "services/AppLinks.h"

namespace {

TEST(AppBuildTest, UpdateKeyRule) {
  struct Case {
    const char* name;
    QVariant key;
    bool configured;
  };
  // A key counts when it is non-empty text that does not start with REPLACE_WITH. The comparison
  // is exact, with no trimming and no case folding, so " REPLACE_WITH" and "replace_with_key" both
  // count as keys.
  const Case cases[] = {
      {"absent", QVariant(), false},
      {"a number", QVariant(42), false},
      {"a date", QVariant(QDateTime::currentDateTimeUtc()), false},
      {"a list", QVariant(QVariantList{QStringLiteral("key")}), false},
      {"empty", QVariant(QString()), false},
      {"the placeholder", QVariant(QStringLiteral("REPLACE_WITH_YOUR_KEY")), false},
      {"the bare prefix", QVariant(QStringLiteral("REPLACE_WITH")), false},
      {"the prefix in another case", QVariant(QStringLiteral("replace_with_key")), true},
      {"the prefix after a space", QVariant(QStringLiteral(" REPLACE_WITH")), true},
      {"a key", QVariant(QStringLiteral("pfQ1+c2VjcmV0LWtleQ==")), true},
  };
  for (const Case& c : cases) EXPECT_EQ(AppBuild::updatesConfigured(c.key), c.configured) << c.name;
}

TEST(AppBuildTest, ThisBuildHasAVersionAndNoUpdateKey) {
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(AppBuild::version()).hasMatch())
      << AppBuild::version().toStdString();
  EXPECT_FALSE(AppBuild::buildNumber().isEmpty());
  // This ties the rule above to the key of the build under test: a build made with a real key
  // fails here.
  EXPECT_FALSE(AppBuild::updatesConfigured(AppBuild::updateKey()));
}

TEST(AppBuildTest, LinksHaveTheirForms) {
  const QUrl site = AppLinks::site();
  EXPECT_EQ(site.scheme(), QStringLiteral("https"));
  // An empty path means that the site has no trailing slash, so the links below can be joined with
  // a single one.
  EXPECT_TRUE(site.path().isEmpty());
  EXPECT_EQ(AppLinks::changelog().toString(), site.toString() + QStringLiteral("/#changelog"));
  EXPECT_EQ(AppLinks::privacy().toString(), site.toString() + QStringLiteral("/privacy"));
  EXPECT_EQ(AppLinks::support().scheme(), QStringLiteral("mailto"));
  EXPECT_TRUE(AppLinks::support().path().contains(QLatin1Char('@')));
}

}  // namespace
