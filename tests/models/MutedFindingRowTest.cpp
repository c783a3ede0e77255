/*
 * Checks how muted finding ids become rows for display. An id joins a rule and a key with "#";
 * mutedFindingRows takes a row's name, pids and title from the live finding with that id, and
 * otherwise reads what it can from the id's text. Paths read from the text are shortened by
 * abbreviatingHome, and the rows are then sorted by severity and title.
 */
#include "models/HomePath.h"
#include "models/MutedFindingRow.h"

namespace {

// Sets only the fields these tests need. The id is not passed in because id() derives it from the
// rule and key, which is why a row can still be read from the id once the finding is gone.
Finding live(FindingRule rule, const QString& key, const QString& name, QList<qint32> pids,
             std::optional<QString> titleOverride = std::nullopt) {
  Finding f;
  f.rule = rule;
  f.key = key;
  f.processName = name;
  f.pids = pids;
  f.titleOverride = titleOverride;
  return f;
}

TEST(HomePath, OnlyALeadingHomeFolderBecomesATilde) {
  struct Case {
    const char* text;
    const char* home;
    const char* expected;
  };
  // The match must end at a folder boundary, so "/home/ann" does not shorten "/home/anna/x". A
  // home of "/" or an empty one changes nothing; otherwise each absolute path would gain a tilde.
  const Case cases[] = {
      {"/home/ann/bin/tool", "/home/ann", "~/bin/tool"},
      {"/home/ann", "/home/ann", "~"},
      {"/home/ann/x", "/home/ann/", "~/x"},            // a trailing slash on the home folder
      {"/home/anna/x", "/home/ann", "/home/anna/x"},   // a longer name is another folder
      {"/opt/home/ann/x", "/home/ann", "/opt/home/ann/x"},  // not leading
      {"/home/ann/a/home/ann/b", "/home/ann", "~/a/home/ann/b"},  // once, at the start only
      {"/usr/bin/x", "/", "/usr/bin/x"},
      {"/usr/bin/x", "", "/usr/bin/x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(abbreviatingHome(QString::fromUtf8(c.text), QString::fromUtf8(c.home)), QString::fromUtf8(c.expected))
        << c.text << " with home " << c.home;
}

TEST(MutedFindingRows, AnIdWithoutALiveFindingIsReadFromItsText) {
  struct Case {
    QString id;
    QString title;
    QString detail;
    std::optional<Severity> severity;
  };
  const QString replacedTitle = title(FindingRule::binaryReplacedWhileRunning);
  const QString volatileTitle = title(FindingRule::volatileLocation);
  // The id is cut at its first "#" into rule and key, and the key loses its "path:" or "name:"
  // prefix. A known rule still gives its title and severity when no key follows, but an unknown
  // one is quoted in the title only if a key does. In the last case an invisible direction mark
  // stands before "name:", so the prefix is not recognised and the key is shown whole, and the
  // markup in the rule stays plain text.
  const Case cases[] = {
      {"volatileLocation#path:/home/ann/.cache/x", volatileTitle, "~/.cache/x", Severity::medium},
      {"volatileLocation#path:/home/anna/x", volatileTitle, "/home/anna/x", Severity::medium},
      {"binaryReplacedWhileRunning#name:sshd", replacedTitle, "sshd", Severity::medium},
      // The key keeps its own "#".
      {"binaryReplacedWhileRunning#name:a#b", replacedTitle, "a#b", Severity::medium},
      // An unknown rule is named as such, with no severity.
      {"retiredRule#name:helper", "Unknown rule \u201CretiredRule\u201D", "helper", std::nullopt},
      {"retiredRule", "Unknown rule", "retiredRule", std::nullopt},
      // One piece: the subject is the whole id.
      {"volatileLocation", volatileTitle, "volatileLocation", Severity::medium},
      {"volatileLocation#", volatileTitle, "volatileLocation#", Severity::medium},
      // Leading "#" are skipped when cutting, but the subject stays the whole id.
      {"##volatileLocation", volatileTitle, "##volatileLocation", Severity::medium},
      {"###", "Unknown rule", "###", std::nullopt},
      {"", "Unknown rule", "", std::nullopt},
      {QStringLiteral("<b>x</b>#\u202Ename:evil"), QStringLiteral("Unknown rule \u201C<b>x</b>\u201D"), QStringLiteral("\u202Ename:evil"), std::nullopt},
  };
  for (const Case& c : cases) {
    // The empty findings list forces the row to be read from the id's text.
    const QList<MutedFindingRow> rows = mutedFindingRows({c.id}, {}, QStringLiteral("/home/ann"));
    // Stops the test here on a wrong size, since rows[0] below would read outside an empty list.
    ASSERT_EQ(rows.size(), 1) << c.id.toStdString();
    EXPECT_EQ(rows[0].id, c.id);
    EXPECT_EQ(rows[0].title, c.title) << c.id.toStdString();
    EXPECT_EQ(rows[0].detail, c.detail) << c.id.toStdString();
    EXPECT_EQ(rows[0].severity, c.severity) << c.id.toStdString();
  }
}

TEST(MutedFindingRows, ALiveFindingGivesItsNamePidsAndTitle) {
  const Finding one = live(FindingRule::unsignedExposed, "path:/usr/bin/a", "alpha", {4021});
  const Finding none = live(FindingRule::exposedListener, "name:beta", "beta", {});
  const Finding three = live(FindingRule::rootInbound, "path:/usr/sbin/gamma", "gamma", {7, 8, 9}, QStringLiteral("Custom"));
  const QList<Finding> findings = {one, none, three};
  const QList<MutedFindingRow> rows =
      mutedFindingRows({one.id(), none.id(), three.id()}, findings, QStringLiteral("/home/ann"));
  ASSERT_EQ(rows.size(), 3);
  // The rows come back as critical, medium, low, so the finding passed third is second here. One
  // pid is shown by number, three as a count, and a finding without pids shows PID 0.
  EXPECT_EQ(rows[0], (MutedFindingRow{one.id(), title(FindingRule::unsignedExposed), "alpha \u00B7 PID 4021", Severity::critical}));
  EXPECT_EQ(rows[1], (MutedFindingRow{three.id(), "Custom", "gamma \u00B7 3 processes", Severity::medium}));
  EXPECT_EQ(rows[2], (MutedFindingRow{none.id(), title(FindingRule::exposedListener), "beta \u00B7 PID 0", Severity::low}));

  // Gone from the store: the override goes with it, the rule's title and the key's text stay.
  const QList<MutedFindingRow> gone = mutedFindingRows({three.id()}, {}, QStringLiteral("/home/ann"));
  EXPECT_EQ(gone[0], (MutedFindingRow{three.id(), title(FindingRule::rootInbound), "/usr/sbin/gamma", Severity::medium}));
}

TEST(MutedFindingRows, SortBySeverityThenTitleKeepingIdOrderForEqualTitles) {
  // A QSet has no dependable order, so the result must come from the sort alone.
  const QSet<QString> muted = {
      QStringLiteral("zzz#name:unknown"),
      QStringLiteral("aaa#name:unknown"),
      QStringLiteral("exposedListener#name:b"),
      QStringLiteral("exposedListener#name:a"),
      QStringLiteral("volatileLocation#name:x"),
      QStringLiteral("unsignedExposed#name:y"),
      QStringLiteral("newLaunchJob#name:z"),
  };
  QStringList order;
  for (const MutedFindingRow& row : mutedFindingRows(muted, {}, QString())) order.append(row.id);
  // Medium titles: "newLaunchJob" and "volatileLocation" ordered by their titles.
  QStringList medium = {QStringLiteral("newLaunchJob#name:z"), QStringLiteral("volatileLocation#name:x")};
  // The expected order of the two medium rows follows their actual titles, so rewording a title
  // does not break the test.
  if (title(FindingRule::volatileLocation).compare(title(FindingRule::newLaunchJob)) < 0) std::swap(medium[0], medium[1]);
  // Rows without a severity come after the low ones. Both exposedListener rows share a title, so
  // their ids decide and "a" precedes "b".
  const QStringList expected = QStringList{QStringLiteral("unsignedExposed#name:y")} + medium +
                               QStringList{QStringLiteral("exposedListener#name:a"), QStringLiteral("exposedListener#name:b"),
                                           QStringLiteral("aaa#name:unknown"), QStringLiteral("zzz#name:unknown")};
  EXPECT_EQ(order, expected);
}

TEST(MutedFindingRows, TitleCountsMutedFindings) {
  // Zero has wording of its own instead of a digit, and only 1 takes the singular.
  EXPECT_EQ(mutedFindingsTitle(0), QStringLiteral("No findings muted"));
  EXPECT_EQ(mutedFindingsTitle(1), QStringLiteral("1 finding muted"));
  EXPECT_EQ(mutedFindingsTitle(2), QStringLiteral("2 findings muted"));
}

}  // namespace
