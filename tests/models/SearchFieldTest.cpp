/*
 * Checks the table of search fields: raw names and their order, help texts, and the suggestion for
 * a mistyped name. The first test walks the full list and pins the narrower process list. The
 * distance test fixes the metric on which the suggestions rest, and the closest-field test adds
 * the distance limit and the tie rules. The last test keeps foreign platform terms out of the help
 * texts.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "models/SearchField.h"

namespace {

TEST(SearchFieldTest, FieldsInOrderWithTexts) {
  QStringList names;
  for (SearchField f : SearchFields::allCases()) names.append(toRaw(f));
  // Joining the names into one string checks spelling, order and completeness together, so adding
  // or moving a field has to change this line.
  EXPECT_EQ(names.join(QLatin1Char(' ')),
            QStringLiteral("pid user name path port sig proto state rule severity exposed listening root"));
  for (SearchField f : SearchFields::allCases()) {
    EXPECT_EQ(fromRaw<SearchField>(toRaw(f)), f);
    EXPECT_FALSE(description(f).isEmpty());
    EXPECT_TRUE(example(f).startsWith(toRaw(f) + QLatin1Char(':'))) << example(f).toStdString();
  }
  // Raw names are matched by exact case here, although a typed PID:1 is still understood as a
  // field by the query parser.
  EXPECT_EQ(fromRaw<SearchField>(QStringLiteral("PID")), std::nullopt);
  EXPECT_EQ(description(SearchField::path), QStringLiteral("Executable path contains, ~ expands"));
  EXPECT_EQ(example(SearchField::name), QStringLiteral("name:\"Web Content\""));
  EXPECT_EQ(example(SearchField::name).size(), 18);  // the quotes are part of the example

  // The process list keeps the order of the full list but leaves out proto, state, rule and
  // severity.
  QStringList process;
  for (SearchField f : SearchFields::processFields()) process.append(toRaw(f));
  EXPECT_EQ(process.join(QLatin1Char(' ')), QStringLiteral("pid user name path port sig exposed listening root"));
}

TEST(SearchFieldTest, Levenshtein) {
  struct Case {
    const char* a;
    const char* b;
    int distance;
  };
  // Swapped letters cost two edits: prot becomes port by two replacements, but proto by one
  // insertion. Case counts as well, so Port is 1 away from port.
  const Case cases[] = {
      {"", "", 0},       {"", "port", 4},     {"root", "", 4},       {"prot", "proto", 1},
      {"prot", "port", 2}, {"kitten", "sitting", 3}, {"Port", "port", 1}, {"severty", "severity", 1},
  };
  for (const auto& c : cases) {
    const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
    EXPECT_EQ(SearchFields::levenshtein(a, b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(SearchFields::levenshtein(b, a), c.distance) << c.b << " / " << c.a;
  }
  // One character outside the basic plane counts once.
  EXPECT_EQ(SearchFields::levenshtein(QString::fromUtf8("p\xF0\x9F\x98\x80rt"), QStringLiteral("port")), 1);
}

// A suggestion may be at most 2 edits away, and case is folded first, since PROT would otherwise
// be 4 edits from proto. The preferred list decides between equal distances and never beats a
// nearer field.
TEST(SearchFieldTest, ClosestTakesTheNearestAndPrefersOnlyOnTies) {
  using F = SearchField;
  const QList<F> none;
  const QList<F> rootFirst{F::root, F::port};
  struct Case {
    const char* name;
    const QList<F>& preferring;
    std::optional<F> expected;
  };
  const Case cases[] = {
      {"prot", SearchFields::processFields(), F::proto},  // proto is 1 away, port 2
      {"PROT", SearchFields::processFields(), F::proto},
      {"severty", SearchFields::processFields(), F::severity},
      {"xyzzy", SearchFields::processFields(), std::nullopt},
      {"sever", SearchFields::processFields(), std::nullopt},  // 3 away from everything
      {"sta", SearchFields::processFields(), F::sig},  // sig and state at 2: sig is preferred
      {"sta", none, F::sig},  // the earliest declared
      {"rote", SearchFields::processFields(), F::root},  // proto, rule, root at 2
      {"rote", none, F::proto},
      {"ror", SearchFields::processFields(), F::port},  // port and root at 2: preferred order
      {"ror", rootFirst, F::root},
      {"stae", SearchFields::processFields(), F::state},  // a non-process field when nearest
  };
  // With ror, port and root are both 2 away, so the order of the list passed in decides.
  for (const auto& c : cases)
    EXPECT_EQ(SearchFields::closest(QString::fromLatin1(c.name), c.preferring), c.expected) << c.name;
}

}  // namespace

// The help describes the fields by what Linux has: packages, units.
TEST(SearchFieldTest, DescriptionsSayNothingOfTheOtherPlatformsMachinery) {
  static const QRegularExpression foreign(
      QStringLiteral("signature|team id|authority|agent|daemon|\\bjob|property list|menu bar|bundle|apple|unsigned|code helper"),
      QRegularExpression::CaseInsensitiveOption);
  for (SearchField field : SearchFields::allCases())
    EXPECT_FALSE(foreign.match(description(field) + QLatin1Char(' ') + example(field)).hasMatch())
        << description(field).toStdString();
  EXPECT_EQ(description(SearchField::sig), QStringLiteral("Package origin (package: a distribution package; none: no package)"));
  EXPECT_EQ(example(SearchField::sig), QStringLiteral("sig:none"));
}
