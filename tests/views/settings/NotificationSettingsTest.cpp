/*
 * Checks that the notification page and the store stay in step in both directions: clicks on
 * switches, chips and unmute buttons must change the store, and store changes must show on the
 * page. The muted list is tested with ids that match a current finding and ids that match none,
 * since a mute can outlast its finding. Rows are examined through the object names of their child
 * labels, so those names are part of what the tests depend on.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "viewmodels/StoreFixture.h"
#include "views/settings/NotificationSettings.h"
#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsSwitch.h"

using namespace storetest;

namespace {

// Sets just the fields the muted rows draw on; the rest keep their defaults.
Finding finding(FindingRule rule, const QString& key, const QString& name, QList<qint32> pids) {
  Finding f;
  f.rule = rule;
  f.key = key;
  f.processName = name;
  f.pids = pids;
  return f;
}

QString childText(QWidget* row, const char* name) {
  auto* label = row->findChild<QLabel*>(QString::fromLatin1(name));
  if (!label) return QStringLiteral("<none>");
  // Elided labels keep the whole text as their accessible name; the shown text may be shortened.
  return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
}

TEST(NotificationSettings, DependentRowsAreDisabledButKeepTheirValues) {
  StoreHarness harness;
  ProcessListViewModel& store = harness.make();
  // Both values differ from each other and are set while critical notifications are off, so the
  // page must show stored values in rows that cannot be used.
  store.setNotifyOnMedium(true);
  store.setNotifyOnlyInBackground(false);
  NotificationSettings page(store, QStringLiteral("/home/ann"));
  ASSERT_FALSE(store.notifyOnCritical());
  EXPECT_FALSE(page.mediumRow()->isEnabled());
  EXPECT_FALSE(page.backgroundRow()->isEnabled());
  EXPECT_TRUE(page.mediumSwitch()->isChecked());
  EXPECT_FALSE(page.backgroundSwitch()->isChecked());
  // The switch sits in a disabled row and is therefore disabled too, so the click must leave the
  // store's value alone.
  QTest::mouseClick(page.mediumSwitch(), Qt::LeftButton);
  EXPECT_TRUE(store.notifyOnMedium());

  QTest::mouseClick(page.criticalSwitch(), Qt::LeftButton);
  ASSERT_TRUE(store.notifyOnCritical());
  EXPECT_TRUE(page.mediumRow()->isEnabled());
  // The same click as before now takes effect, because turning on critical notifications has
  // enabled the row.
  QTest::mouseClick(page.mediumSwitch(), Qt::LeftButton);
  EXPECT_FALSE(store.notifyOnMedium());
}

TEST(NotificationSettings, ChipsEditTheTriageFilter) {
  StoreHarness harness;
  ProcessListViewModel& store = harness.make();
  NotificationSettings page(store, QString());
  // The clicks below toggle, so their results hold only from this starting filter: removing
  // critical from the pair leaves medium alone.
  ASSERT_EQ(store.severityFilter(), (QSet<Severity>{Severity::critical, Severity::medium}));
  EXPECT_TRUE(page.severityChip(Severity::critical)->isChecked());
  EXPECT_FALSE(page.severityChip(Severity::low)->isChecked());
  QTest::mouseClick(page.severityChip(Severity::critical), Qt::LeftButton);
  EXPECT_EQ(store.severityFilter(), QSet<Severity>{Severity::medium});
  EXPECT_FALSE(page.severityChip(Severity::critical)->isChecked());
  QTest::mouseClick(page.severityChip(Severity::low), Qt::LeftButton);
  EXPECT_TRUE(page.severityChip(Severity::low)->isChecked());
  // A change made in Triage shows here.
  store.toggleSeverity(Severity::critical);
  EXPECT_TRUE(page.severityChip(Severity::critical)->isChecked());
}

TEST(NotificationSettings, MutedRowsShowLiveAndAbsentFindingsAndUnmute) {
  StoreHarness harness;
  ProcessListViewModel& store = harness.make();
  const Finding one = finding(FindingRule::exposedListener, "path:/usr/bin/one", "one", {41});
  const Finding three = finding(FindingRule::unsignedExposed, "path:/usr/bin/web", "web", {7, 8, 9});
  // Only these two findings are live. The other two ids muted below have no finding behind them,
  // so their rows must be built from the id itself.
  store.setFindings({one, three});
  NotificationSettings page(store, QStringLiteral("/home/ann"));
  EXPECT_EQ(page.mutedTitle()->text(), QStringLiteral("No findings muted"));
  EXPECT_FALSE(page.unmuteAllButton()->isEnabled());

  store.mute(one.id());
  EXPECT_EQ(page.mutedTitle()->text(), QStringLiteral("1 finding muted"));
  store.mute(three.id());
  // An id is a rule, a "#" and a key. With the home directory given to the page, the path in this
  // key is shortened to "~/.cache/x".
  store.mute(QStringLiteral("volatileLocation#path:/home/ann/.cache/x"));
  // No rule has this name, and the key carries markup to show that the row does not render it.
  store.mute(QStringLiteral("retired#name:<i>x</i>"));
  EXPECT_EQ(page.mutedTitle()->text(), QStringLiteral("4 findings muted"));
  EXPECT_TRUE(page.unmuteAllButton()->isEnabled());

  // The expected order is the critical finding, the absent one in the cache directory, the low
  // one, and last the id with the unknown rule. This differs from the order in which they were
  // muted.
  const QList<QWidget*> rows = page.mutedRowViews();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0]->objectName(), three.id());  // critical first
  // Several processes are given as a count, while a single one is named by its PID, as in "one ·
  // PID 41".
  EXPECT_EQ(childText(rows[0], "detail"), QStringLiteral("web \u00B7 3 processes"));
  EXPECT_EQ(childText(rows[0], "severity"), QStringLiteral("Critical"));
  EXPECT_EQ(childText(rows[1], "detail"), QStringLiteral("~/.cache/x"));
  EXPECT_EQ(childText(rows[2], "detail"), QStringLiteral("one \u00B7 PID 41"));
  EXPECT_EQ(childText(rows[2], "severity"), QStringLiteral("Low"));
  EXPECT_EQ(childText(rows[3], "title"), QStringLiteral("Unknown rule \u201Cretired\u201D"));
  // Severity comes from the rule, so an unknown rule leaves the row without a severity label.
  EXPECT_EQ(childText(rows[3], "severity"), QStringLiteral("<none>"));
  EXPECT_EQ(rows[3]->findChild<QLabel*>(QStringLiteral("title"))->textFormat(), Qt::PlainText);

  rows[2]->findChild<QAbstractButton*>(QStringLiteral("unmute"))->click();
  EXPECT_FALSE(store.mutedFindings().contains(one.id()));
  // The rows are asked for anew, since unmuting changes the list and the earlier pointers may no
  // longer be valid.
  ASSERT_EQ(page.mutedRowViews().size(), 3);
  EXPECT_EQ(page.mutedTitle()->text(), QStringLiteral("3 findings muted"));

  page.unmuteAllButton()->click();
  EXPECT_TRUE(store.mutedFindings().isEmpty());
  EXPECT_TRUE(page.mutedRowViews().isEmpty());
  EXPECT_FALSE(page.unmuteAllButton()->isEnabled());
}

}  // namespace
