/*
 * Checks what a LaunchItem derives from its stored fields: the systemd unit name, the domain, the
 * status and the keys that tables sort by. The label's suffix and the kind decide most of it, so
 * one type serves services and desktop autostart entries alike. The status is computed from the
 * pid and two flags, and the sort test changes these step by step, so its expectations depend on
 * the order of the assignments.
 */
#include <gtest/gtest.h>

#include "models/LaunchItem.h"

#include <unistd.h>

namespace {

// An empty path is replaced by one made from the label, so callers can pass {} to reach the later
// arguments.
LaunchItem make(const char* label, const QString& path = QString(), LaunchItemKind kind = LaunchItemKind::agent,
               LaunchItemScope scope = LaunchItemScope::user) {
  LaunchItem item;
  item.label = QString::fromUtf8(label);
  item.plistPath = path.isEmpty() ? QStringLiteral("/x/") + item.label : path;
  item.kind = kind;
  item.scope = scope;
  return item;
}

TEST(LaunchItemTest, RawValuesRoundTrip) {
  for (auto kind : {LaunchItemKind::agent, LaunchItemKind::daemon})
    EXPECT_EQ(fromRaw<LaunchItemKind>(toRaw(kind)), kind);
  for (auto scope : {LaunchItemScope::user, LaunchItemScope::global, LaunchItemScope::apple})
    EXPECT_EQ(fromRaw<LaunchItemScope>(toRaw(scope)), scope);
  for (auto status :
       {LaunchItemStatus::running, LaunchItemStatus::loaded, LaunchItemStatus::unloaded, LaunchItemStatus::disabled})
    EXPECT_EQ(fromRaw<LaunchItemStatus>(toRaw(status)), status);
  EXPECT_EQ(toRaw(LaunchItemKind::daemon), QStringLiteral("Daemon"));
  EXPECT_EQ(toRaw(LaunchItemScope::apple), QStringLiteral("Apple"));
  EXPECT_EQ(toRaw(LaunchItemStatus::unloaded), QStringLiteral("Unloaded"));
  // Raw values are capitalized and matched exactly, so the lower-case word is refused.
  EXPECT_FALSE(fromRaw<LaunchItemKind>(QStringLiteral("agent")).has_value());
}

TEST(LaunchItemTest, UnitNamesOfUnitsAndAutostartEntries) {
  struct Case {
    const char* label;
    const char* unit;
    bool autostart;
    bool isTemplate;
  };
  const QList<Case> cases{
      {"nginx.service", "nginx.service", false, false},
      {"getty@.service", "getty@.service", false, true},
      {"getty@tty1.service", "getty@tty1.service", false, false},
      {"tracker.desktop", "app-tracker@autostart.service", true, false},
      {"org.gnome.Evolution-alarm-notify.desktop", "app-org.gnome.Evolution\\x2dalarm\\x2dnotify@autostart.service", true,
       false},
      {"my app@x.desktop", "app-my\\x20app\\x40x@autostart.service", true, false},
      {".hidden.desktop", "app-\\x2ehidden@autostart.service", true, false},
  };
  for (const Case& c : cases) {
    const LaunchItem item = make(c.label);
    EXPECT_EQ(item.unitName(), QString::fromUtf8(c.unit)) << c.label;
    EXPECT_EQ(item.isAutostart(), c.autostart) << c.label;
    EXPECT_EQ(item.isTemplate(), c.isTemplate) << c.label;
  }
  // The displayed word differs from the raw value, which is "Apple" for this scope, so the two
  // cannot be swapped.
  EXPECT_EQ(scopeWord(LaunchItemScope::apple), QStringLiteral("System"));
  EXPECT_EQ(scopeWord(LaunchItemScope::global), QStringLiteral("Global"));
  EXPECT_EQ(definitionFileTitle(QStringLiteral("/etc/xdg/autostart/a.desktop")), QStringLiteral("Desktop Entry"));
  EXPECT_EQ(definitionFileTitle(QStringLiteral("/etc/systemd/system/a.service")), QStringLiteral("Unit File"));
}

TEST(LaunchItemTest, DomainFollowsKind) {
  const LaunchItem daemon = make("d.service", {}, LaunchItemKind::daemon, LaunchItemScope::apple);
  const LaunchItem agent = make("a.service", {}, LaunchItemKind::agent, LaunchItemScope::global);
  const LaunchItem entry = make("e.desktop", {}, LaunchItemKind::agent, LaunchItemScope::apple);
  // A daemon ignores the uid and belongs to "system". An agent belongs to the user's manager even
  // when its scope is global or apple, because the kind decides and not the scope.
  EXPECT_EQ(daemon.domain(1000), QStringLiteral("system"));
  EXPECT_EQ(agent.domain(1000), QStringLiteral("user@1000"));
  EXPECT_EQ(entry.domain(0), QStringLiteral("user@0"));
  EXPECT_EQ(agent.domain(), QStringLiteral("user@") + QString::number(::getuid()));
}

TEST(LaunchItemTest, StatusAndSortKeys) {
  LaunchItem item = make("Com.Example.Job.service", QStringLiteral("/p.service"), LaunchItemKind::daemon,
                         LaunchItemScope::global);
  item.program = QStringLiteral("/opt/X/Tool");
  EXPECT_EQ(item.labelSortKey(), QStringLiteral("com.example.job.service"));
  // Kinds sort by the words the table shows.
  EXPECT_EQ(item.kindSortKey(), QStringLiteral("System"));
  // Both items are agents, and only the label's suffix separates "User" from "Autostart".
  EXPECT_EQ(make("a.service", {}, LaunchItemKind::agent, LaunchItemScope::global).kindSortKey(), QStringLiteral("User"));
  EXPECT_EQ(make("a.desktop", {}, LaunchItemKind::agent, LaunchItemScope::global).kindSortKey(),
            QStringLiteral("Autostart"));
  EXPECT_EQ(item.scopeSortKey(), QStringLiteral("Global"));
  EXPECT_EQ(make("x", {}, LaunchItemKind::agent, LaunchItemScope::apple).scopeSortKey(), QStringLiteral("System"));
  // The program sorts by its file name in lower case, without the folders, so "/opt/X/Tool"
  // becomes "tool".
  EXPECT_EQ(item.programSortKey(), QStringLiteral("tool"));
  EXPECT_EQ(item.signerSortKey(), QString());
  // Without a process the key is -1, below any real pid, so such items group together at one end.
  EXPECT_EQ(item.pidSortKey(), -1);
  // The numbers rank the states: running is 0, unloaded 2 and disabled 3.
  EXPECT_EQ(item.statusSortKey(), 2);

  item.isDisabled = true;
  EXPECT_EQ(item.statusSortKey(), 3);
  item.isLoaded = true;  // loaded wins over disabled
  EXPECT_EQ(item.status(), LaunchItemStatus::loaded);
  // A pid outranks both flags, which are still set at this point, so the item counts as running.
  item.pid = 812;
  EXPECT_EQ(item.status(), LaunchItemStatus::running);
  EXPECT_EQ(item.statusSortKey(), 0);
  EXPECT_EQ(item.pidSortKey(), 812);

  SignatureInfo signature;
  signature.kind = SigningKind::developerID;
  // The item holds its own copy, so each later change to the local signature has to be assigned
  // again.
  item.signature = signature;
  EXPECT_EQ(item.signerSortKey(), QStringLiteral("Developer ID"));
  signature.teamID = QStringLiteral("TEAM1");
  item.signature = signature;
  EXPECT_EQ(item.signerSortKey(), QStringLiteral("TEAM1"));
  signature.kind = SigningKind::adhoc;
  item.signature = signature;
  // The team is still set here, yet an ad-hoc signature shows its kind. The team is used for the
  // Developer ID case above.
  EXPECT_EQ(item.signerSortKey(), QStringLiteral("Ad-hoc"));

  // Without a program the key is an empty string, so sorting needs no special case for it.
  item.program.reset();
  EXPECT_EQ(item.programSortKey(), QString());
}

TEST(LaunchItemTest, EqualityAndHashCoverLiveFields) {
  const LaunchItem a = make("a.service");
  LaunchItem b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  // The exit status alone makes the copies differ, so two readings of one job are unequal once it
  // changes. A new field has to go into both the equality and the hash to keep this true.
  b.lastExitStatus = QStringLiteral("0");
  EXPECT_NE(a, b);
  EXPECT_NE(qHash(a), qHash(b));
}

}  // namespace
