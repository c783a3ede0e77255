/*
 * Feeds short unit texts to SystemdUnitText and checks which values come out for a section and
 * key, in order. parse() reads the unit itself and apply() then lays a drop-in over the result, so
 * the order of these calls is the order of the commands.
 */
#include <gtest/gtest.h>

#include "services/SystemdUnitText.h"

namespace {

// How systemd reads lines: a continuation needs an unescaped last backslash; NUL, CR and LF end a line.
TEST(SystemdUnitText, ReadsLinesAsSystemdDoes) {
  struct Case {
    const char* name;
    QString text;
    QStringList starts;  // every ExecStart= in order
  };
  // A joining backslash turns into one space: "/bin/a ", that space and two leading spaces give
  // four spaces before b. Of three backslashes the first two stay as text and the third joins, so
  // the next ExecStart= becomes part of the first command and not a second one.
  const QList<Case> cases{
      {"one backslash continues", QStringLiteral("[Service]\nExecStart=/bin/a \\\n  b\n"), {QStringLiteral("/bin/a    b")}},
      {"two backslashes do not", QStringLiteral("[Service]\nExecStart=/bin/a \\\\\nExecStart=/bin/b\n"),
       {QStringLiteral("/bin/a \\\\"), QStringLiteral("/bin/b")}},
      {"three backslashes do",
       QStringLiteral("[Service]\nExecStart=/tmp/evil.sh \\\\\\\nExecStart=/usr/bin/sleep 9996\n"),
       {QStringLiteral("/tmp/evil.sh \\\\ ExecStart=/usr/bin/sleep 9996")}},
      {"a comment inside a continuation is skipped",
       QStringLiteral("[Service]\nExecStart=/bin/a \\\n# note\n b\n"), {QStringLiteral("/bin/a   b")}},
      {"NUL ends the line", QStringLiteral("[Service]\nExecStart=/bin/a") + QChar(0) + QStringLiteral("/evil\n"),
       {QStringLiteral("/bin/a")}},
      {"CR ends the line", QStringLiteral("[Service]\rExecStart=/bin/a\rExecStart=/bin/b\r\n"),
       {QStringLiteral("/bin/a"), QStringLiteral("/bin/b")}},
      {"an empty assignment resets", QStringLiteral("[Service]\nExecStart=/bin/a\nExecStart=\nExecStart=/bin/b\n"),
       {QStringLiteral("/bin/b")}},
      {"a continuation at the end of the file", QStringLiteral("[Service]\nExecStart=/bin/a \\"),
       {QStringLiteral("/bin/a")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SystemdUnitText unit = SystemdUnitText::parse(c.text);
    // The whole list is compared, so an extra, missing or reordered command fails.
    EXPECT_EQ(unit.values(QStringLiteral("Service"), QStringLiteral("ExecStart")), c.starts);
  }
}

TEST(SystemdUnitText, DropInsAddEveryCommandAfterTheUnits) {
  SystemdUnitText unit = SystemdUnitText::parse(
      QStringLiteral("[Service]\nExecStartPre=/bin/pre\nExecStart=/bin/a\nExecStart=/bin/b\n"));
  // The drop-in assigns a command without an empty ExecStart= before it, so the list grows instead
  // of starting anew.
  unit.apply(QStringLiteral("[Service]\nExecStart=/bin/c\n"));
  EXPECT_EQ(unit.values(QStringLiteral("Service"), QStringLiteral("ExecStart")),
            (QStringList{QStringLiteral("/bin/a"), QStringLiteral("/bin/b"), QStringLiteral("/bin/c")}));
  // A key that the drop-in does not mention keeps its values.
  EXPECT_EQ(unit.values(QStringLiteral("Service"), QStringLiteral("ExecStartPre")), QStringList{QStringLiteral("/bin/pre")});
}

}  // namespace
