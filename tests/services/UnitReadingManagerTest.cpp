/*
 * Writes one set of unit files, lets a user manager load them, reads the same files with
 * LaunchItemScanner and UnitReading, and compares the two results. No expected values are listed:
 * the manager's load state, commands, drop-in paths and calendar triggers are the reference. The
 * order of steps matters, as the files must be on disk before the reload, and the manager's
 * environment must be in this process before the bus is opened or a specifier is resolved.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <unistd.h>

#include "platform/SystemdManager.h"
#include "services/DefinitionFiles.h"
#include "services/LaunchItemScanner.h"
#include "services/UnitReading.h"
#include "support/UserManagerHarness.h"

namespace {

// Our reading of a unit folder (no manager asked) against what a real user manager loads from it.
struct File {
  const char* path;  // under the configuration home's unit folder; "data/…" under the data home's
  QByteArray text;   // "->TARGET": a link
};

const QByteArray kSpecifiers =
    "%n %N %p %P %i %I %j %J %f %y %Y %h %u %U %g %G %t %S %C %E %L %d %T %V %H %l %v %a %o %w %W %m %b %%";

// The entries interact, so a new one can change other results: service.d/90-all.conf adds a
// command to every service that loads, and timer.d/y.conf adds a trigger to both timers. For
// pfx-demo.service, the 10-prefix.conf under the data home is hidden by the same name under the
// configuration home, which leaves "/bin/echo prefix pfx-demo.service" as its start command.
// Type=oneshot appears where several ExecStart lines are meant to load, because other types accept
// only one.
const File kFiles[] = {
    {"pfx-demo.service", "[Service]\nExecStart=/bin/sleep 1\n"},
    {"pfx-.service.d/10-prefix.conf", "[Service]\nExecStart=\nExecStart=/bin/echo prefix %n\n"},
    {"pfx-demo.service.d/20-own.conf", "[Service]\nExecStartPre=/bin/echo own %N\n"},
    {"data/pfx-demo.service.d/10-prefix.conf", "[Service]\nExecStart=/bin/echo hidden\n"},
    {"data/pfx-a-b.service", "[Service]\nExecStart=/bin/echo ab\n"},
    {"data/pfx-a-.service.d/30.conf", "[Service]\nExecStartPre=/bin/echo a-level\n"},
    {"service.d/90-all.conf", "[Service]\nExecStartPre=-/bin/echo everyone\n"},
    {"spec.service", "[Service]\nExecStart=/bin/echo " + kSpecifiers + "\n"},
    {"spec-tpl@.service", "[Service]\nExecStart=/bin/echo " + kSpecifiers + "\n"},
    // an instance's dash prefix keeps its instance: "spec-@a-b\x2dc" and "spec-@" apply too
    {"spec-@a-b\\x2dc.service.d/40.conf", "[Service]\nExecStartPre=/bin/echo prefix of the instance\n"},
    {"spec-@.service.d/41.conf", "[Service]\nExecStartPre=/bin/echo prefix of the template\n"},
    {"home.service", "[Service]\nExecStart=%h/bin/x\n"},
    {"quoted.service", "[Service]\nExecStart=/bin/echo \"%h dir\" \\x25h 'a%%b'\n"},
    {"unknown.service", "[Service]\nExecStart=/bin/echo %Z\n"},
    {"ignored.service", "[Service]\nType=oneshot\nExecStart=-/bin/echo %Z\nExecStart=/bin/true\n"},
    {"cont.service", "[Service]\nType=oneshot\nExecStart=/bin/echo a \\"},
    {"twostarts.service", "[Service]\nExecStart=/bin/echo a\nExecStart=/bin/echo b\n"},
    {"noexec.service", "[Service]\nType=simple\nExecStop=/bin/true\n"},
    {"nothing.service", "[Service]\nType=oneshot\n"},
    {"cont.service.d/10.conf", "[Service]\nExecStart=/bin/echo b \\\\\\\nExecStart=/bin/echo c\n"},
    {"cont.service.d/20.conf", QByteArray("[Service]\nExecStart=/bin/echo d") + QByteArray(1, '\0') + "e\nExecStart=/bin/echo f\n"},
    {"masked-dropin.service", "[Service]\nExecStart=/bin/echo own\n"},
    {"masked-dropin.service.d/10.conf", "->/dev/null"},
    {"data/masked-dropin.service.d/10.conf", "[Service]\nExecStart=\nExecStart=/bin/echo masked\n"},
    {"cal.service", "[Service]\nType=oneshot\nExecStart=/bin/true\n"},
    {"cal.timer", "[Timer]\nOnCalendar=*:0/5\n"},
    {"cal.timer.d/x.conf", "[Timer]\nOnCalendar=\nOnCalendar=hourly\n"},
    {"two.service", "[Service]\nType=oneshot\nExecStart=/bin/true\n"},
    {"two.timer", "[Timer]\nOnCalendar=*:0/5\nOnBootSec=1h\n"},
    {"two.timer.d/x.conf", "[Timer]\nOnCalendar=daily\n"},
    {"timer.d/y.conf", "[Timer]\nOnCalendar=Mon *-*-* 03:00:00\n"},
};

// Services (and instances) compared.
const char* const kServices[] = {"pfx-demo.service", "pfx-a-b.service", "spec.service", "spec-tpl@a-b\\x2dc.service",
                                 "home.service", "quoted.service", "unknown.service", "ignored.service", "cont.service",
                                 "twostarts.service", "noexec.service", "nothing.service", "masked-dropin.service",
                                 "cal.service"};
// Timers compared by their calendar triggers.
const char* const kTimers[] = {"cal", "two"};

// Changes environment variables of the whole test process and puts them back in TearDown, which
// also runs when an assertion ends the test early.
class UnitReadingManager : public ::testing::Test {
 protected:
  // The manager's environment for this process too, so our reading resolves %h, %t, %E… as it does.
  void useEnvironment(const QProcessEnvironment& env) {
    for (const QString& name : {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"),
                                QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_RUNTIME_DIR"),
                                QStringLiteral("DBUS_SESSION_BUS_ADDRESS")}) {
      const QByteArray key = name.toUtf8();
      // Keeps unset apart from empty, because qgetenv returns an empty array for both. Call this
      // once per test: a second call would save the already changed values, and TearDown, going
      // through the list in order, would end on those.
      m_saved.append({key, qEnvironmentVariableIsSet(key.constData()) ? std::optional(qgetenv(key.constData())) : std::nullopt});
      // A variable the manager lacks is removed, or the value from the session running the tests
      // would resolve specifiers differently on the two sides.
      if (env.contains(name))
        qputenv(key.constData(), env.value(name).toUtf8());
      else
        qunsetenv(key.constData());
    }
  }
  void TearDown() override {
    for (const auto& [key, value] : m_saved) {
      if (value)
        qputenv(key.constData(), *value);
      else
        qunsetenv(key.constData());
    }
  }
  QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Drops everything but the arguments, which is the form LaunchItem::starts has.
QList<QStringList> argvs(const QList<SystemdManager::Command>& commands) {
  QList<QStringList> out;
  for (const SystemdManager::Command& c : commands) out << c.argv;
  return out;
}

// Both sides have to be in one spelling before they can be compared: "hourly" becomes "*-*-*
// *:00:00". If the tool prints no such line the text is returned as it came, so the comparison
// shows the original value.
QString normalizedCalendar(const UserManagerHarness& manager, const QString& spec) {
  const auto r = manager.run(QStringLiteral("systemd-analyze"), {QStringLiteral("calendar"), QStringLiteral("--"), spec});
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Normalized form: (.*)")).match(QString::fromUtf8(r.out));
  return m.hasMatch() ? m.captured(1).trimmed() : spec;
}

TEST_F(UnitReadingManager, OurReadingOfAUnitFolderIsWhatTheManagerLoads) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  const QString data = manager->dataHome() + QStringLiteral("/systemd/user");
  for (const File& f : kFiles) {
    QString path = QString::fromUtf8(f.path);
    // Cutting four characters keeps the slash: "data/spec.service" turns into "/spec.service",
    // ready to follow the data folder.
    path = path.startsWith(QLatin1String("data/")) ? data + path.mid(4) : manager->unitFolder() + QLatin1Char('/') + path;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    if (f.text.startsWith("->")) {
      ASSERT_TRUE(QFile::link(QString::fromUtf8(f.text.mid(2)), path)) << f.path;
      continue;
    }
    // Closed at the end of each pass, which flushes the text before the manager reloads.
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << f.path;
    out.write(f.text);
  }
  ASSERT_TRUE(manager->reload());
  // Has to come before the connection, since a user bus is located through
  // DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR.
  useEnvironment(manager->environment());
  const SystemdManager::Connection bus = SystemdManager::Connection::user();
  ASSERT_TRUE(bus.isValid());

  // Our reading: the folders this manager searches, no manager asked.
  LaunchItemScanner::Environment env;
  env.folders = LaunchFolders::standard(manager->configHome(), QString(), manager->home());
  env.home = manager->home();
  env.uid = static_cast<quint32>(::getuid());
  // A path that cannot run, so the reading cannot fall back on systemctl and end up comparing the
  // manager with itself.
  env.systemctl = QStringLiteral("/nonexistent");
  const auto saved = LaunchItemScanner::environment();
  LaunchItemScanner::setEnvironment(env);
  const QList<LaunchItem> items = LaunchItemScanner::definitions();
  LaunchItemScanner::setEnvironment(saved);
  const DefinitionFiles::Tree tree = DefinitionFiles::treeOf(env.folders.folders, LaunchItemKind::agent);

  for (const char* service : kServices) {
    const QString name = QString::fromUtf8(service);
    SCOPED_TRACE(service);
    const auto p = bus.properties(SystemdManager::objectPathOf(name), name);
    ASSERT_TRUE(p.has_value());


    LaunchItem ours;
    // The template's path is fixed, so an instance of another template needs its own file here.
    // The label is set before fill, as the file name passed along is the template's and does not
    // carry the instance. Drop-ins are looked up under the instance's name, which also finds the
    // spec-@ folders.
    if (name.contains(QLatin1String("@"))) {  // an instance: read from its template's file, as the manager does
      ours.label = name;
      QFile file(manager->unitFolder() + QStringLiteral("/spec-tpl@.service"));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      UnitReading::fill(ours, UnitReading::withDropIns(file.readAll(), tree.dropInsOf(name)), file.fileName(), tree,
                        UnitSpecifiers::Manager::forUser(env.home, env.uid));
    } else {
      const auto it = std::find_if(items.cbegin(), items.cend(), [&](const LaunchItem& i) { return i.label == name; });
      ASSERT_NE(it, items.cend());
      ours = *it;
    }
    // The manager decides which branch applies. For a refused unit such as twostarts.service only
    // the failure is compared.
    if (p->loadState == QLatin1String("bad-setting")) {
      EXPECT_FALSE(ours.loadError.isEmpty());
      EXPECT_EQ(ours.stateText(), QStringLiteral("broken (bad setting)"));
      continue;
    }
    EXPECT_EQ(p->loadState, QStringLiteral("loaded")) << p->loadError.toStdString();
    // A unit refused while its file is read never gets its drop-ins: compared only for loaded ones.
    QStringList dropIns;
    for (const QByteArray& path : tree.dropInsOf(name)) dropIns << QFile::decodeName(path);
    EXPECT_EQ(dropIns, p->dropInPaths);
    EXPECT_TRUE(ours.loadError.isEmpty()) << ours.loadError.toStdString();
    EXPECT_EQ(ours.starts, argvs(p->execStart));
    QStringList pre;
    // Joined with spaces to match startPre, so this check does not see where one argument ends and
    // the next begins.
    for (const QStringList& argv : argvs(p->execStartPre)) pre << argv.join(QLatin1Char(' '));
    EXPECT_EQ(ours.startPre, pre);
  }

  for (const char* timer : kTimers) {
    SCOPED_TRACE(timer);
    const QString unit = QString::fromUtf8(timer) + QStringLiteral(".timer");
    const QString shown = QString::fromUtf8(
        manager->systemctl({QStringLiteral("show"), QStringLiteral("-P"), QStringLiteral("TimersCalendar"), QStringLiteral("--"), unit}).out);
    QStringList theirs;
    // Each trigger is printed as "OnCalendar=VALUE ;" followed by its next run time, so the
    // capture stops at the first semicolon.
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("OnCalendar=([^;]*) ;")).globalMatch(shown))
      theirs << m.captured(1).trimmed();
    const auto it = std::find_if(items.cbegin(), items.cend(),
                                 [&](const LaunchItem& i) { return i.label == QString::fromUtf8(timer) + QStringLiteral(".service"); });
    ASSERT_NE(it, items.cend());
    ASSERT_TRUE(it->schedule.has_value());
    QStringList ours;
    // Only the part before the middle dot holds calendar triggers. For "two" this leaves out the
    // OnBootSec trigger and keeps three entries: *:0/5, daily and the Monday one from timer.d. A
    // timer without a calendar trigger would not fit in this table, as its first part would be
    // something else.
    for (const QString& spec : it->schedule->split(QStringLiteral(" \u00B7 ")).first().split(QStringLiteral("; ")))
      ours << normalizedCalendar(*manager, spec);
    // Sorted on both sides, so the check covers which triggers exist and not the order in which
    // they are listed.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs) << shown.toStdString();
  }
}

}  // namespace
