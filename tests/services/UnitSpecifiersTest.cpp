/*
 * Checks how percent specifiers in systemd unit text are resolved, first directly and then through
 * a scan. Two tests feed tables to UnitSpecifiers::expand: one lists the text expected for a
 * user's manager and for the system's, the other lists texts that must be refused. The last test
 * writes unit files into a temporary folder, points LaunchItemScanner's shared environment at it
 * and reads the definitions back. There the same rules show up as resolved command words, or as a
 * load error that makes the unit broken.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/HostFacts.h"
#include "platform/UserNames.h"
#include "services/LaunchItemScanner.h"
#include "services/UnitSpecifiers.h"

namespace {

// The uid and gid differ on purpose-built values, 1000 and 1001, so a mix-up of %U and %G, or of
// %u and %g, shows. The home, config, cache and runtime folders are plain strings and need not
// exist.
UnitSpecifiers::Manager userManager() {
  UnitSpecifiers::Manager m;
  m.user = true;
  m.home = QStringLiteral("/home/ann");
  m.uid = 1000;
  m.gid = 1001;
  m.configHome = QStringLiteral("/home/ann/.config");
  m.cacheHome = QStringLiteral("/home/ann/.cache");
  m.runtimeDir = QStringLiteral("/run/user/1000");
  return m;
}

TEST(UnitSpecifiers, EachSpecifierResolvesAsTheManagerWould) {
  const QString unit = QStringLiteral("sp-a-b@in\\x2dst-x.service");
  const QString fragment = QStringLiteral("/etc/xdg/systemd/user/sp-a-b@.service");
  // The first of TMPDIR, TEMP and TMP that holds an absolute path is expected for both %T and %V.
  // When none does, this stays empty and the rows fall back to /tmp for %T and /var/tmp for %V.
  const QString tmp = qEnvironmentVariable("TMPDIR").startsWith(QLatin1Char('/')) ? qEnvironmentVariable("TMPDIR")
                      : qEnvironmentVariable("TEMP").startsWith(QLatin1Char('/')) ? qEnvironmentVariable("TEMP")
                      : qEnvironmentVariable("TMP").startsWith(QLatin1Char('/'))  ? qEnvironmentVariable("TMP")
                                                                                   : QString();
  struct Case {
    const char* text;
    QString user;    // for the user's manager
    QString system;  // for the system's
  };
  // Account, group, host and OS rows take their expected values from the machine's own lookups, so
  // uid 1000 need not be called ann. In the last row %n becomes the unit name, the "b" after it
  // stays literal and "%%" becomes one "%", which does not start a new specifier with the "c".
  const QList<Case> cases{
      {"%n", unit, unit},
      {"%N", QStringLiteral("sp-a-b@in\\x2dst-x"), QStringLiteral("sp-a-b@in\\x2dst-x")},
      {"%p", QStringLiteral("sp-a-b"), QStringLiteral("sp-a-b")},
      {"%P", QStringLiteral("sp/a/b"), QStringLiteral("sp/a/b")},
      {"%i", QStringLiteral("in\\x2dst-x"), QStringLiteral("in\\x2dst-x")},
      {"%I", QStringLiteral("in-st/x"), QStringLiteral("in-st/x")},
      {"%j", QStringLiteral("b"), QStringLiteral("b")},
      {"%J", QStringLiteral("b"), QStringLiteral("b")},
      {"%f", QStringLiteral("/in-st/x"), QStringLiteral("/in-st/x")},
      {"%y", fragment, fragment},
      {"%Y", QStringLiteral("/etc/xdg/systemd/user"), QStringLiteral("/etc/xdg/systemd/user")},
      {"%h/bin/x", QStringLiteral("/home/ann/bin/x"), QStringLiteral("/root/bin/x")},
      {"%u", UserNames::name(1000), QStringLiteral("root")},
      {"%U", QStringLiteral("1000"), QStringLiteral("0")},
      {"%g", HostFacts::groupName(1001), QStringLiteral("root")},
      {"%G", QStringLiteral("1001"), QStringLiteral("0")},
      {"%t", QStringLiteral("/run/user/1000"), QStringLiteral("/run")},
      {"%S", QStringLiteral("/home/ann/.config"), QStringLiteral("/var/lib")},
      {"%C", QStringLiteral("/home/ann/.cache"), QStringLiteral("/var/cache")},
      {"%E", QStringLiteral("/home/ann/.config"), QStringLiteral("/etc")},
      {"%L", QStringLiteral("/home/ann/.config/log"), QStringLiteral("/var/log")},
      {"%d", QStringLiteral("/run/user/1000/credentials/") + unit, QStringLiteral("/run/credentials/") + unit},
      {"%T", tmp.isEmpty() ? QStringLiteral("/tmp") : tmp, tmp.isEmpty() ? QStringLiteral("/tmp") : tmp},
      {"%V", tmp.isEmpty() ? QStringLiteral("/var/tmp") : tmp, tmp.isEmpty() ? QStringLiteral("/var/tmp") : tmp},
      {"%H", HostFacts::hostName().value_or(QString()), HostFacts::hostName().value_or(QString())},
      {"%l", HostFacts::shortHostName().value_or(QString()), HostFacts::shortHostName().value_or(QString())},
      {"%v", HostFacts::kernelRelease().value_or(QString()), HostFacts::kernelRelease().value_or(QString())},
      {"%a", HostFacts::architecture().value_or(QString()), HostFacts::architecture().value_or(QString())},
      {"%o", HostFacts::osReleaseField("ID"), HostFacts::osReleaseField("ID")},
      {"%w", HostFacts::osReleaseField("VERSION_ID"), HostFacts::osReleaseField("VERSION_ID")},
      {"%%h", QStringLiteral("%h"), QStringLiteral("%h")},
      {"100%", QStringLiteral("100%"), QStringLiteral("100%")},  // a lone "%" at the end stays
      {"a%nb%%c", QStringLiteral("a") + unit + QStringLiteral("b%c"), QStringLiteral("a") + unit + QStringLiteral("b%c")},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(UnitSpecifiers::expand(text, unit, fragment, userManager()).text, c.user) << c.text;
    EXPECT_EQ(UnitSpecifiers::expand(text, unit, fragment, UnitSpecifiers::Manager::forSystem()).text, c.system) << c.text;
  }
  // Machine facts that may be missing where the test runs: equal to the machine's when there.
  if (const auto id = HostFacts::machineId()) {
    // No fragment path is passed: the machine id does not depend on where the unit was read from.
    EXPECT_EQ(UnitSpecifiers::expand(QStringLiteral("%m"), unit, {}, userManager()).text, id);
  }
  if (const auto boot = HostFacts::bootId()) {
    EXPECT_EQ(UnitSpecifiers::expand(QStringLiteral("%b"), unit, {}, userManager()).text, boot);
  }
}

TEST(UnitSpecifiers, AnUnknownOrUnresolvableSpecifierIsRefused) {
  struct Case {
    const char* text;
    const char* fragment;
    const char* unit;
    const char* refused;
  };
  // One bad specifier refuses the whole text, even after others that resolve, as %h does before
  // %é. That row also checks that the refused part is cut by character: é takes two bytes in UTF-8
  // and must come back whole.
  const QList<Case> cases{
      {"/bin/x %Z", "/u", "a.service", "%Z"},
      {"%k", "/u", "a.service", "%k"},
      {"%y", "", "a.service", "%y"},              // no fragment
      {"%f", "/u", "a@.service", "%f"},           // an empty instance is no path
      {"%h %é", "/u", "a.service", "%\u00e9"},
  };
  for (const Case& c : cases) {
    // The unit goes in before the fragment, while the rows above list the fragment first.
    const auto e = UnitSpecifiers::expand(QString::fromUtf8(c.text), QString::fromUtf8(c.unit), QString::fromUtf8(c.fragment),
                                          userManager());
    EXPECT_FALSE(e.text.has_value()) << c.text;
    EXPECT_EQ(e.refused, QString::fromUtf8(c.refused)) << c.text;
  }
}

// The fallback reading shows and judges the path the manager would run.
TEST(UnitSpecifiers, TheFallbackReadingRunsTheResolvedCommandsAndCallsARefusedUnitBroken) {
  QTemporaryDir dir;
  const QString units = dir.filePath(QStringLiteral("units"));
  ASSERT_TRUE(QDir().mkpath(units));
  // The file is closed when the lambda returns, so the scan below reads complete text. A failed
  // ASSERT_TRUE leaves just the lambda, not the test.
  auto write = [&units](const char* name, const QByteArray& text) {
    QFile f(units + QLatin1Char('/') + QString::fromUtf8(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  // The pre-start command and the main one use different specifiers: %n keeps the suffix and gives
  // home.service, %N drops it and gives home.
  write("home.service", "[Service]\nExecStartPre=%h/bin/pre %n\nExecStart=%h/bin/x --unit=%N\n");
  write("unknown.service", "[Service]\nExecStart=/bin/echo %Z\n");
  // Type=oneshot is what allows more than one ExecStart= line, so one command can be dropped while
  // another remains.
  write("ignored.service", "[Service]\nType=oneshot\nExecStart=-/bin/echo %Z\nExecStart=/bin/true %%\n");
  // The file holds \x25h, and \x25 is the escape for "%". Undoing escapes first yields %h and then
  // /home/ann; the opposite order would leave a literal %h. The quotes keep "%h dir" one word.
  write("quoted.service", "[Service]\nExecStart=/bin/echo \"%h dir\" \\x25h\n");
  LaunchItemScanner::Environment env;
  env.folders.folders = {{units, LaunchItemKind::agent, LaunchItemScope::user, false}};
  env.home = QStringLiteral("/home/ann");
  env.uid = 1000;
  const auto saved = LaunchItemScanner::environment();
  LaunchItemScanner::setEnvironment(env);
  const QList<LaunchItem> items = LaunchItemScanner::definitions();
  // Put back before the first assertion that can end the test, so a failure there does not leave
  // later tests scanning this folder.
  LaunchItemScanner::setEnvironment(saved);
  ASSERT_EQ(items.size(), 4);
  // Looking items up by label makes the checks independent of scan order. A label that is absent
  // gives a default item, which fails the expectations instead of crashing.
  QHash<QString, LaunchItem> by;
  for (const LaunchItem& item : items) by.insert(item.label, item);

  const LaunchItem home = by.value(QStringLiteral("home.service"));
  EXPECT_EQ(home.program, QStringLiteral("/home/ann/bin/x"));
  // The argument list starts with the program itself, whereas startPre below holds each command as
  // one joined string.
  EXPECT_EQ(home.arguments, (QStringList{QStringLiteral("/home/ann/bin/x"), QStringLiteral("--unit=home")}));
  EXPECT_EQ(home.startPre, QStringList{QStringLiteral("/home/ann/bin/pre home.service")});
  EXPECT_TRUE(home.loadError.isEmpty());

  const LaunchItem unknown = by.value(QStringLiteral("unknown.service"));
  EXPECT_EQ(unknown.loadError, QStringLiteral("%Z in ExecStart="));
  EXPECT_EQ(unknown.stateText(), QStringLiteral("broken (bad setting)"));

  // "-" lets the manager skip the command it cannot make; the unit loads with the rest.
  const LaunchItem ignored = by.value(QStringLiteral("ignored.service"));
  EXPECT_TRUE(ignored.loadError.isEmpty());
  EXPECT_EQ(ignored.starts, (QList<QStringList>{{QStringLiteral("/bin/true"), QStringLiteral("%")}}));

  // Specifiers are resolved in each word once its quotes and escapes are undone.
  EXPECT_EQ(by.value(QStringLiteral("quoted.service")).arguments,
            (QStringList{QStringLiteral("/bin/echo"), QStringLiteral("/home/ann dir"), QStringLiteral("/home/ann")}));
}

}  // namespace
