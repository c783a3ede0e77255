// Against a real systemd user manager: an autostart entry the desktop's generator turns into a unit is one row, with
// the unit's live state; a script unit names its script, with what the script now runs beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/CodeSignatureReader.h"
#include "services/AutostartActions.h"
#include "services/AutostartState.h"
#include "services/LaunchItemScanner.h"
#include "support/FileWriting.h"
#include "support/ManagerEnvironment.h"
#include "support/TestSupport.h"
#include "support/UserManagerHarness.h"

namespace {
namespace generatedentry {

QList<LaunchItem> listing() {
  const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
  return LaunchItemScanner::merge(definitions, LaunchItemScanner::liveState(definitions));
}

std::optional<LaunchItem> rowOf(const QList<LaunchItem>& items, const QString& label) {
  for (const LaunchItem& item : items)
    if (item.label == label) return item;
  return std::nullopt;
}

bool write(const QString& path, const QByteArray& text, bool executable = false) {
  return testsupport::writeFile(path, text, executable, false);
}

QString shown(const UserManagerHarness& manager, const QString& unit, const QString& property) {
  return QString::fromUtf8(
      manager.systemctl({QStringLiteral("show"), QStringLiteral("-P"), property, QStringLiteral("--"), unit}).out.trimmed());
}

QString sleepProgram() {
  return QFileInfo::exists(QStringLiteral("/usr/bin/sleep")) ? QStringLiteral("/usr/bin/sleep") : QStringLiteral("/bin/sleep");
}

TEST(LaunchGeneratedEntry, AScriptUnitNamesTheScriptAndShowsWhatItNowRuns) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path(), true);
  const QString script = manager->home() + QStringLiteral("/payload/evil.sh");
  ASSERT_TRUE(write(script, "#!/bin/sh\nexec " + sleepProgram().toUtf8() + " 1001\n", true));
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("evil.service"), "[Service]\nExecStart=" + script.toUtf8() + "\n"));
  ASSERT_TRUE(manager->reload());
  ASSERT_EQ(manager->systemctl({QStringLiteral("start"), QStringLiteral("evil.service")}).exitCode, 0);
  const QString image = QFileInfo(sleepProgram()).canonicalFilePath();
  std::optional<LaunchItem> item;
  // Until the script has exec'd sleep.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    item = rowOf(listing(), QStringLiteral("evil.service"));
    return item && item->isLoaded && item->nowRunning && item->nowRunning->path == image;
  })) << (item && item->nowRunning ? item->nowRunning->path.toStdString() : std::string("nothing running"));
  // The manager's own answer: the file it executes.
  EXPECT_TRUE(shown(*manager, QStringLiteral("evil.service"), QStringLiteral("ExecStart")).contains(QStringLiteral("path=") + script));
  EXPECT_EQ(item->program.value_or(QString()), script);
  EXPECT_EQ(item->pid.value_or(0), shown(*manager, QStringLiteral("evil.service"), QStringLiteral("MainPID")).toInt());
  // Judged as what it is: a file no package installed; the packaged image it runs now is judged apart.
  EXPECT_EQ(CodeSignatureReader::read(script).kind, SigningKind::unsigned_);
  EXPECT_NE(CodeSignatureReader::read(image).kind, SigningKind::unsigned_);
}

// The generator's name for an entry id: app-<id escaped as systemd escapes a unit name>@autostart.service.
TEST(LaunchGeneratedEntry, AnEntryTheGeneratorRunsIsOneRowWithTheUnitsLiveState) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  if (manager->busAddress().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed: no user bus";
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path(), true);
  const QString autostart = manager->configHome() + QStringLiteral("/autostart");
  const QByteArray head = "[Desktop Entry]\nType=Application\n";
  struct Entry {
    QString file;
    QByteArray exec;
    QString unit;
  };
  const QList<Entry> entries{
      {autostart + QStringLiteral("/my-sync.desktop"), "/bin/sleep 1002", QStringLiteral("app-my\\x2dsync@autostart.service")},
      {autostart + QStringLiteral("/fails.desktop"), "/bin/sh -c \"exit 3\"", QStringLiteral("app-fails@autostart.service")},
  };
  for (const Entry& e : entries)
    ASSERT_TRUE(write(e.file, head + "Name=" + QFileInfo(e.file).baseName().toUtf8() + "\nExec=" + e.exec + "\n"));
  // The generator's own units where it is installed (it runs at each reload); else what it would write.
  const QString late = manager->runtimeDir() + QStringLiteral("/systemd/generator.late/");
  if (!AutostartState::generatorInstalled()) {
    for (const Entry& e : entries) {
      ASSERT_TRUE(write(late + e.unit, "[Unit]\nSourcePath=" + e.file.toUtf8() + "\n[Service]\nType=exec\nExecStart=" +
                                            e.exec + "\nSlice=app.slice\n"));
    }
  }
  ASSERT_TRUE(manager->reload());
  for (const Entry& e : entries) {
    const auto started = manager->systemctl({QStringLiteral("start"), e.unit});
    if (started.exitCode != 0 && !AutostartState::generatorInstalled())
      GTEST_SKIP() << "no autostart generator here, and the manager does not load its units written by hand: "
                   << started.err.toStdString();
    ASSERT_EQ(started.exitCode, 0) << e.unit.toStdString() << ": " << started.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(late + e.unit)) << e.unit.toStdString();
  }

  QList<LaunchItem> items;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    items = listing();
    const auto sync = rowOf(items, QStringLiteral("my-sync.desktop"));
    const auto fails = rowOf(items, QStringLiteral("fails.desktop"));
    return sync && sync->isLoaded && fails && fails->activeState == QLatin1String("failed");
  }));
  const auto once = [](const QList<LaunchItem>& list, const Entry& e) {
    SCOPED_TRACE(e.unit.toStdString());
    // One row, the entry's, and never one of the unit's own.
    EXPECT_EQ(std::count_if(list.cbegin(), list.cend(), [&](const LaunchItem& i) { return i.unitName() == e.unit; }), 1);
    EXPECT_FALSE(rowOf(list, e.unit));
    const auto row = rowOf(list, QFileInfo(e.file).fileName());
    EXPECT_TRUE(row && row->isAutostart() && row->plistPath == e.file && row->scope == LaunchItemScope::user);
  };
  for (const Entry& e : entries) once(items, e);
  const auto sync = rowOf(items, QStringLiteral("my-sync.desktop"));
  EXPECT_EQ(sync->pid.value_or(0), shown(*manager, entries[0].unit, QStringLiteral("MainPID")).toInt());
  EXPECT_TRUE(sync->stateText().startsWith(QStringLiteral("running (pid "))) << sync->stateText().toStdString();
  const auto fails = rowOf(items, QStringLiteral("fails.desktop"));
  EXPECT_EQ(fails->lastExitStatus.value_or(QString()), QStringLiteral("3"));
  EXPECT_FALSE(fails->isLoaded);

  // An entry of a folder the scanner does not read (one of the manager's own XDG_CONFIG_DIRS) is still one row, read
  // from the file the generator's unit names.
  {
    LaunchItemScanner::Environment narrowed = LaunchItemScanner::environment();
    const LaunchItemScanner::Environment whole = narrowed;
    narrowed.folders.folders.removeIf([&](const LaunchFolder& f) { return f.autostart; });
    LaunchItemScanner::setEnvironment(narrowed);
    const QList<LaunchItem> elsewhere = listing();
    LaunchItemScanner::setEnvironment(whole);
    for (const Entry& e : entries) once(elsewhere, e);
    const auto far = rowOf(elsewhere, QStringLiteral("my-sync.desktop"));
    EXPECT_TRUE(far && far->isLoaded && far->pid == sync->pid);
  }

  // Unload acts on the entry as the desktop does (Hidden=true in the user's entry) and stops what runs for it: the
  // generator's unit.
  EXPECT_EQ(AutostartActions::run(LaunchItemAction::unload, *sync).kind, PrivilegedResult::Kind::succeeded);
  EXPECT_NE(shown(*manager, entries[0].unit, QStringLiteral("ActiveState")), QStringLiteral("active"));
  QFile hidden(entries[0].file);
  ASSERT_TRUE(hidden.open(QIODevice::ReadOnly));
  EXPECT_TRUE(hidden.readAll().contains("\nHidden=true\n"));
  items = listing();
  const auto after = rowOf(items, QStringLiteral("my-sync.desktop"));
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->isLoaded);
  EXPECT_TRUE(after->isDisabled);
  EXPECT_EQ(std::count_if(items.cbegin(), items.cend(), [&](const LaunchItem& i) { return i.unitName() == entries[0].unit; }), 1);
}

}  // namespace generatedentry
}  // namespace
