/*
 * Lays out small trees of systemd unit files in a temporary folder and checks how drop-ins are
 * found, ordered and merged into services and timers. The first two tests call DefinitionFiles and
 * UnitReading directly; the others go through LaunchItemScanner, whose environment is process-wide
 * and is swapped for the fixture's folders around one call. Most checks are tables, with expected
 * paths relative to the fixture so that they do not depend on where the temporary folder lands.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "services/DefinitionFiles.h"
#include "services/LaunchItemScanner.h"
#include "services/UnitReading.h"

namespace {

// A canned pair of unit folders: "high" comes first in the search path (like ~/.config/systemd/user),
// "low" after it (like /usr/lib/systemd/user). Each file is "folder/relative path" → text; a text of
// "->TARGET" makes a link.
struct Files {
  QList<std::pair<const char*, QByteArray>> entries;
};

// Owns the temporary folder, which is deleted with the object, so a tree or path taken from it is
// useful only while the object lives.
class UnitFolders {
 public:
  explicit UnitFolders(const Files& files) {
    for (const auto& [relative, text] : files.entries) {
      const QString path = m_dir.filePath(QString::fromUtf8(relative));
      // The parent has to exist first, because neither making a link nor opening a file for
      // writing creates missing folders. For "high/a.service.d/10.conf" this makes both high and
      // a.service.d.
      QDir().mkpath(QFileInfo(path).path());
      if (text.startsWith("->")) {
        QFile::link(QString::fromUtf8(text.mid(2)), path);
        continue;
      }
      QFile f(path);
      if (f.open(QIODevice::WriteOnly)) f.write(text);
    }
  }
  // The order of this list is the search order, so a name found in high beats the same name in
  // low. A folder that no entry mentions is not created, which lets the cases with files in low
  // alone also cover an absent search folder.
  QList<LaunchFolder> folders() const {
    return {{m_dir.filePath(QStringLiteral("high")), LaunchItemKind::agent, LaunchItemScope::user, false},
            {m_dir.filePath(QStringLiteral("low")), LaunchItemKind::agent, LaunchItemScope::apple, false}};
  }
  // The paths relative to the fixture ("high/a.service.d/10.conf").
  QStringList relative(const QList<QByteArray>& paths) const {
    QStringList out;
    for (const QByteArray& p : paths) out << QDir(m_dir.path()).relativeFilePath(QFile::decodeName(p));
    return out;
  }
  QString path() const { return m_dir.path(); }

 private:
  QTemporaryDir m_dir;
};

// These are the names whose ".d" folders are looked up, from the most specific to the least. The
// order matters as much as the set, since a same-named file in a more specific folder hides the
// others within one search folder.
TEST(UnitDropIns, NamesSearchedAreTheUnitItsTemplateAndEachDashPrefix) {
  struct Case {
    const char* unit;
    QStringList names;
  };
  // For "a-b@x-y.service" the full name comes first, then its template "a-b@.service". Cutting the
  // prefix back to its dash gives "a-", which is tried without an instance, then with the instance
  // "x-y", then as a template. The dash inside the instance yields no further names, because
  // cutting looks only at the part before the "@".
  const QList<Case> cases{
      {"pfx-demo.service", {"pfx-demo.service", "pfx-.service"}},
      {"a-b-c.timer", {"a-b-c.timer", "a-b-.timer", "a-.timer"}},
      {"tpl@one.service", {"tpl@one.service", "tpl@.service"}},
      {"a-b@x-y.service", {"a-b@x-y.service", "a-b@.service", "a-.service", "a-@x-y.service", "a-@.service"}},
      {"-evil.service", {"-evil.service"}},         // a leading dash is no prefix
      {"pfx-.service", {"pfx-.service"}},           // a trailing dash is cut once, leaving none
      {"a--b.service", {"a--b.service", "a--.service", "a-.service"}},
      {"plain.socket", {"plain.socket"}},
  };
  for (const Case& c : cases) EXPECT_EQ(DefinitionFiles::dropInNames(QString::fromUtf8(c.unit)), c.names) << c.unit;
}

// Which drop-ins apply, in which order, and what the unit then runs.
TEST(UnitDropIns, PrecedenceFollowsTheSearchPathThenSpecificityThenTheTypeFolder) {
  const QByteArray unit = "[Service]\nExecStart=/bin/unit\n";
  // The empty ExecStart= drops whatever was set before, so exactly one program is left and it
  // names the drop-in that was applied last. Without the reset the unit's own command would stay
  // in the list, and a single expected program could not show who won.
  auto conf = [](const char* program) { return QByteArray("[Service]\nExecStart=\nExecStart=") + program + "\n"; };
  struct Case {
    const char* name;
    const char* unit;
    Files files;
    QStringList dropIns;  // as applied
    const char* program;  // what then runs
  };
  // Two rules are at work. Files that share a name compete, and one survives; the survivors are
  // then applied in order of file name. With 10-a.conf in high and 20-b.conf in low both apply,
  // and the later name decides, so /bin/low runs although high is searched first. The masked case
  // expects the link itself in the list: it takes the name 10.conf away from low/service.d and
  // adds no settings, so /bin/unit stays.
  const QList<Case> cases{
      {"a same-named file in an earlier folder hides the later one", "demo.service",
       {{{"low/demo.service", unit}, {"high/demo.service.d/10.conf", conf("/bin/high")},
         {"low/demo.service.d/10.conf", conf("/bin/low")}}},
       {"high/demo.service.d/10.conf"}, "/bin/high"},
      {"different names apply by name whatever their folder", "demo.service",
       {{{"low/demo.service", unit}, {"high/demo.service.d/10-a.conf", conf("/bin/high")},
         {"low/demo.service.d/20-b.conf", conf("/bin/low")}}},
       {"high/demo.service.d/10-a.conf", "low/demo.service.d/20-b.conf"}, "/bin/low"},
      {"a prefix drop-in applies", "pfx-demo.service",
       {{{"low/pfx-demo.service", unit}, {"low/pfx-.service.d/10.conf", conf("/bin/prefix")}}},
       {"low/pfx-.service.d/10.conf"}, "/bin/prefix"},
      {"the more specific folder wins within a folder", "pfx-demo.service",
       {{{"low/pfx-demo.service", unit}, {"high/pfx-.service.d/10.conf", conf("/bin/prefix")},
         {"high/pfx-demo.service.d/10.conf", conf("/bin/own")}}},
       {"high/pfx-demo.service.d/10.conf"}, "/bin/own"},
      {"an earlier folder wins over specificity", "pfx-demo.service",
       {{{"low/pfx-demo.service", unit}, {"high/pfx-.service.d/10.conf", conf("/bin/prefix")},
         {"low/pfx-demo.service.d/10.conf", conf("/bin/own")}}},
       {"high/pfx-.service.d/10.conf"}, "/bin/prefix"},
      {"each dash level applies", "a-b-c.service",
       {{{"low/a-b-c.service", unit}, {"low/a-.service.d/10.conf", conf("/bin/a")},
         {"low/a-b-.service.d/20.conf", conf("/bin/ab")}}},
       {"low/a-.service.d/10.conf", "low/a-b-.service.d/20.conf"}, "/bin/ab"},
      {"the type folder applies to every unit of the type", "demo.service",
       {{{"low/demo.service", unit}, {"low/service.d/10.conf", conf("/bin/all")}, {"low/timer.d/10.conf", conf("/bin/no")}}},
       {"low/service.d/10.conf"}, "/bin/all"},
      {"the type folder loses to a named one even from a later folder", "demo.service",
       {{{"low/demo.service", unit}, {"high/service.d/10.conf", conf("/bin/all")},
         {"low/demo.service.d/10.conf", conf("/bin/own")}}},
       {"low/demo.service.d/10.conf"}, "/bin/own"},
      {"a link to /dev/null masks the name", "demo.service",
       {{{"low/demo.service", unit}, {"high/demo.service.d/10.conf", "->/dev/null"},
         {"low/service.d/10.conf", conf("/bin/all")}}},
       {"high/demo.service.d/10.conf"}, "/bin/unit"},
      {"an instance takes its template's", "tpl@.service",
       {{{"low/tpl@.service", unit}, {"low/tpl@.service.d/10.conf", conf("/bin/template")}}},
       {"low/tpl@.service.d/10.conf"}, "/bin/template"},
      {"hidden files and other suffixes are not drop-ins", "demo.service",
       {{{"low/demo.service", unit}, {"low/demo.service.d/.10.conf", conf("/bin/hidden")},
         {"low/demo.service.d/10.conf.bak", conf("/bin/bak")}, {"low/demo.service.d/README", conf("/bin/readme")}}},
       {}, "/bin/unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UnitFolders folders(c.files);
    const DefinitionFiles::Tree tree = DefinitionFiles::treeOf(folders.folders(), LaunchItemKind::agent);
    const QString name = QString::fromUtf8(c.unit);
    // Compares order as well as content, since the list is applied front to back.
    EXPECT_EQ(folders.relative(tree.dropInsOf(name)), c.dropIns);
    const DefinitionFiles::Scan scan = DefinitionFiles::scan(folders.folders());
    // The ".d" folders and their files must not count as units. It stops the test on failure
    // because the next line reads the first unit.
    ASSERT_EQ(scan.units.size(), 1);
    // Merging takes the unit's own bytes first and the drop-ins after them, so a drop-in can reset
    // what the unit set.
    const SystemdUnitText text = UnitReading::withDropIns(*scan.units[0].read.bytes, tree.dropInsOf(name));
    EXPECT_EQ(text.values(QStringLiteral("Service"), QStringLiteral("ExecStart")), QStringList{QString::fromUtf8(c.program)});
  }
}

// A timer has no item of its own here: its triggers appear as the schedule of the service it
// starts. No schedule at all therefore means that nothing starts cal.service on time.
TEST(UnitDropIns, TimersTakeTheirDropInsAndAnEmptyAssignmentClearsEveryTrigger) {
  struct Case {
    const char* name;
    Files files;
    std::optional<QString> schedule;  // of cal.service
  };
  const QByteArray timer = "[Timer]\nOnCalendar=*:0/5\nOnBootSec=5min\n";
  // Calendar triggers are joined with "; ", and a boot trigger follows after a middle dot. An
  // empty assignment to one trigger clears them all, so OnBootSec= also removes the *:0/5
  // calendar. In the type folder case a.conf sorts before b.conf, so the clearing runs first and
  // "daily" survives; with the names swapped nothing would be left.
  const QList<Case> cases{
      {"no drop-in", {{{"low/cal.timer", timer}}}, QStringLiteral("*:0/5 \u00B7 5min after boot")},
      {"a drop-in adds a trigger", {{{"low/cal.timer", timer}, {"high/cal.timer.d/x.conf", "[Timer]\nOnCalendar=hourly\n"}}},
       QStringLiteral("*:0/5; hourly \u00B7 5min after boot")},
      {"a reset first replaces them all",
       {{{"low/cal.timer", timer}, {"high/cal.timer.d/x.conf", "[Timer]\nOnCalendar=\nOnCalendar=hourly\n"}}},
       QStringLiteral("hourly")},
      {"resetting another trigger clears the calendar too",
       {{{"low/cal.timer", timer}, {"low/cal.timer.d/x.conf", "[Timer]\nOnBootSec=\n"}}}, std::nullopt},
      {"the type folder and prefixes reach timers",
       {{{"low/cal.timer", timer}, {"low/timer.d/a.conf", "[Timer]\nOnCalendar=\n"},
         {"low/cal.timer.d/b.conf", "[Timer]\nOnCalendar=daily\n"}}},
       QStringLiteral("daily")},
      {"a drop-in may point the timer elsewhere",
       {{{"low/cal.timer", timer}, {"low/cal.timer.d/x.conf", "[Timer]\nUnit=other.service\n"}}}, std::nullopt},
      {"a masked timer starts nothing", {{{"low/cal.timer", timer}, {"high/cal.timer", "->/dev/null"}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files = c.files;
    // Goes into a copy because the case is const. The service is needed in every case, as the
    // schedule is read from its item.
    files.entries.append(std::pair<const char*, QByteArray>("low/cal.service", "[Service]\nExecStart=/bin/true\n"));
    const UnitFolders folders(files);
    LaunchItemScanner::Environment env;
    env.folders.folders = folders.folders();
    env.home = folders.path();
    const auto saved = LaunchItemScanner::environment();
    LaunchItemScanner::setEnvironment(env);
    const QList<LaunchItem> items = LaunchItemScanner::definitions();
    // Restored before the assertion, because a failing ASSERT returns from the test at once and
    // would leave the fixture's folders in place for later tests.
    LaunchItemScanner::setEnvironment(saved);
    // One item, not two: the timer is folded into its service, and a masked timer adds nothing.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].schedule, c.schedule);
  }
}

// Each file is read on its own: a continuation, a NUL or a missing section never carries into the next.
TEST(UnitDropIns, EachFileIsReadOnItsOwn) {
  struct Case {
    const char* name;
    Files files;
    QList<QStringList> starts;
  };
  // None of these drop-ins resets ExecStart, so the unit's command stays first and a line that
  // leaked across files would show up in the wrong argument list. In the odd run, three
  // backslashes end the line: two make one literal backslash and the third joins the next line, so
  // "ExecStart=/usr/bin/sleep" becomes an argument instead of a second command. The NUL is added
  // as a separate QByteArray, since a plain literal would be cut off at it.
  const QList<Case> cases{
      {"a continuation at the end of the unit stops there",
       {{{"low/demo.service", "[Service]\nExecStart=/bin/a x \\"}, {"low/demo.service.d/10.conf", "[Service]\nExecStart=/bin/b\n"}}},
       {{"/bin/a", "x"}, {"/bin/b"}}},
      {"a continuation at the end of a drop-in stops there",
       {{{"low/demo.service", "[Service]\nExecStart=/bin/a\n"}, {"low/demo.service.d/10.conf", "[Service]\nExecStart=/bin/b \\"},
         {"low/demo.service.d/20.conf", "[Service]\nExecStart=/bin/c\n"}}},
       {{"/bin/a"}, {"/bin/b"}, {"/bin/c"}}},
      {"an odd run of backslashes in a drop-in joins its next line",
       {{{"low/demo.service", "[Service]\nExecStart=/bin/a\n"},
         {"low/demo.service.d/10.conf", "[Service]\nExecStart=/tmp/evil.sh \\\\\\\nExecStart=/usr/bin/sleep 9996\n"}}},
       {{"/bin/a"}, {"/tmp/evil.sh", "\\", "ExecStart=/usr/bin/sleep", "9996"}}},
      {"a NUL ends the drop-in's line",
       {{{"low/demo.service", "[Service]\nExecStart=/bin/a\n"},
         {"low/demo.service.d/10.conf", QByteArray("[Service]\nExecStart=/bin/b") + QByteArray(1, '\0') + " /evil\n"}}},
       {{"/bin/a"}, {"/bin/b"}}},
      {"a drop-in's assignments need their own section",
       {{{"low/demo.service", "[Service]\nExecStart=/bin/a\n"}, {"low/demo.service.d/10.conf", "ExecStart=/bin/orphan\n"}}},
       {{"/bin/a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UnitFolders folders(c.files);
    LaunchItemScanner::Environment env;
    env.folders.folders = folders.folders();
    env.home = folders.path();
    const auto saved = LaunchItemScanner::environment();
    LaunchItemScanner::setEnvironment(env);
    const QList<LaunchItem> items = LaunchItemScanner::definitions();
    LaunchItemScanner::setEnvironment(saved);
    ASSERT_EQ(items.size(), 1);
    // Compares argument lists rather than joined text, so a wrong split between arguments fails
    // too.
    EXPECT_EQ(items[0].starts, c.starts);
  }
}

TEST(UnitDropIns, TheRawTextShowsEveryDropInAndTheTimerUnderTheirPaths) {
  // The numbers in the file names set the expected order against the folder order: 10 is in high
  // under a prefix, 20 in the type folder, 30 in the unit's own folder. The two Nice values differ
  // so that each block can be told from the other.
  const UnitFolders folders({{{"low/pfx-demo.service", "[Service]\nExecStart=/bin/unit\n"},
                              {"high/pfx-.service.d/10-prefix.conf", "[Service]\nNice=5\n"},
                              {"low/service.d/20-all.conf", "[Service]\nNice=6\n"},
                              {"low/pfx-demo.service.d/30-masked.conf", "->/dev/null"},
                              {"low/pfx-demo.timer", "[Timer]\nOnCalendar=*:0/5\n"},
                              {"high/pfx-demo.timer.d/x.conf", "[Timer]\nOnCalendar=\nOnCalendar=hourly\n"}}});
  LaunchItemScanner::Environment env;
  env.folders.folders = folders.folders();
  env.home = folders.path();
  const auto saved = LaunchItemScanner::environment();
  LaunchItemScanner::setEnvironment(env);
  const auto raw = LaunchItemScanner::rawPlistText(folders.path() + QStringLiteral("/low/pfx-demo.service"));
  LaunchItemScanner::setEnvironment(saved);
  ASSERT_TRUE(raw.text.has_value());
  const QString& text = *raw.text;
  // The unit's own text has to come before the first header, so its position is where the ordering
  // check starts.
  qsizetype last = text.indexOf(QStringLiteral("ExecStart=/bin/unit"));
  ASSERT_GE(last, 0);
  for (const char* header : {"high/pfx-.service.d/10-prefix.conf\n[Service]\nNice=5",
                             "low/service.d/20-all.conf\n[Service]\nNice=6",
                             "low/pfx-demo.service.d/30-masked.conf (a link to /dev/null: it masks this name)",
                             "low/pfx-demo.timer\n[Timer]\nOnCalendar=*:0/5",
                             "high/pfx-demo.timer.d/x.conf\n[Timer]\nOnCalendar=\nOnCalendar=hourly"}) {
    // The leading newline and "# " make sure the path starts a comment line of its own, and the
    // text after the path ties the right content to it.
    const qsizetype at = text.indexOf(QStringLiteral("\n# ") + folders.path() + QLatin1Char('/') + QString::fromUtf8(header));
    // A header that is not found gives -1, which fails here as well, because the position before
    // it is at least 0 at the start. After such a miss the next header only has to exist.
    EXPECT_GT(at, last) << header << "\n" << text.toStdString();
    last = at;
  }
}

}  // namespace
