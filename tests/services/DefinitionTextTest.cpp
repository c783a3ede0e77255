/*
 * Checks how commands and settings are read from systemd unit text and from desktop entries, two
 * formats that look alike but escape and quote differently. Each text is parsed into its sections
 * or groups first, and a command value is then split into words by the rules of its format.
 * Backslashes in the tables are C++ escapes, so two in a literal are one in the text under test.
 */
#include <gtest/gtest.h>

#include "services/DesktopEntryText.h"
#include "services/SystemdUnitText.h"

namespace {

// Quotes may open in the middle of a word and join what stands around them, and escapes are
// decoded inside and outside quotes.
TEST(SystemdUnitTextTest, CommandLinesSplitBySystemdQuoting) {
  struct Case {
    const char* line;
    QStringList words;
  };
  // Hex 41 and octal 101 are both 65, the letter A. A lone NUL escape still leaves an empty word,
  // so the words after it keep their positions.
  const QList<Case> cases{
      {"/bin/a b  c", {"/bin/a", "b", "c"}},
      {"/bin/a 'one two' \"three four\"", {"/bin/a", "one two", "three four"}},
      {"/bin/a \"say \\\"hi\\\"\" 'it\\'s'", {"/bin/a", "say \"hi\"", "it's"}},
      {"/bin/a x\\x41y \\101 tab\\there", {"/bin/a", "xAy", "A", "tab\there"}},
      {"/bin/a pre'quoted part'post", {"/bin/a", "prequoted partpost"}},
      {"/bin/a 'unclosed quote runs to the end", {"/bin/a", "unclosed quote runs to the end"}},
      {"/bin/a \\x00 nul", {"/bin/a", "", "nul"}},  // a NUL escape is dropped, never kept
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemdUnitText::splitCommand(QString::fromUtf8(c.line)), c.words) << c.line;
}

// The program is the word after the prefixes; with "@" the next word is argv[0], the name the program is given and
// never the program.
TEST(SystemdUnitTextTest, ExecPrefixesAreTakenOffAndAtMeansArgvZero) {
  struct Case {
    const char* line;
    const char* program;  // nullptr: no command
    QStringList argv;
  };
  // Prefixes may come in any order, and a blank after them is skipped. With "@" but no second
  // word, argv[0] falls back to the program. A bare name such as "sleep" stays as it is, with no
  // path looked up.
  const QList<Case> cases{
      {"-/bin/a x", "/bin/a", {"/bin/a", "x"}},
      {"+-!/bin/a", "/bin/a", {"/bin/a"}},
      {"@/bin/a shown-name x", "/bin/a", {"shown-name", "x"}},
      {"@/tmp/evil /usr/bin/sleep 301", "/tmp/evil", {"/usr/bin/sleep", "301"}},
      {"-@sleep /usr/bin/true 5", "sleep", {"/usr/bin/true", "5"}},
      {"@/bin/a", "/bin/a", {"/bin/a"}},
      {":|/bin/a", "/bin/a", {"/bin/a"}},
      {"-", nullptr, {}},
      {"- /bin/a", "/bin/a", {"/bin/a"}},
  };
  for (const Case& c : cases) {
    const auto command = SystemdUnitText::command(QString::fromUtf8(c.line));
    // These rows have no command to look into, so the loop must move on before the dereferences
    // below.
    if (!c.program) {
      EXPECT_FALSE(command) << c.line;
      continue;
    }
    ASSERT_TRUE(command) << c.line;
    EXPECT_EQ(command->program, QString::fromUtf8(c.program)) << c.line;
    EXPECT_EQ(command->argv, c.argv) << c.line;
  }
}

// An empty assignment clears what the key held so far, and a section that appears twice is
// continued, not replaced. So /bin/one and /bin/two are dropped by the reset in the second
// [Service], and only /bin/three remains.
TEST(SystemdUnitTextTest, RepeatedKeysResetsSectionsAndContinuations) {
  SystemdUnitText unit = SystemdUnitText::parse(QStringLiteral(
      "Orphan=before any section\n"
      "[Service]\r\n"
      "ExecStartPre=/bin/one\n"
      "ExecStartPre=/bin/two\n"
      "Restart=always\n"
      "  Environment = A=1 \\\n"
      "   B=2\n"
      "[Unit]\n"
      "Description=x\n"
      "[Service]\n"
      "ExecStartPre=\n"
      "ExecStartPre=/bin/three\n"
      "Restart=\n"));
  EXPECT_EQ(unit.values(QStringLiteral("Service"), QStringLiteral("ExecStartPre")), QStringList{QStringLiteral("/bin/three")});
  EXPECT_FALSE(unit.value(QStringLiteral("Service"), QStringLiteral("Restart")).has_value());  // reset to the default
  // Five blanks remain: one before the backslash, one in place of the backslash and line break,
  // and three from the next line's indent.
  EXPECT_EQ(unit.value(QStringLiteral("Service"), QStringLiteral("Environment")), QStringLiteral("A=1     B=2"));
  EXPECT_EQ(unit.value(QStringLiteral("Unit"), QStringLiteral("Description")), QStringLiteral("x"));
  // A key before the first header is dropped and must not create a section without a name.
  EXPECT_FALSE(unit.hasSection(QString()));
  // Applied text acts as if it followed the unit's own, so it can set a key again that was reset.
  unit.apply(QStringLiteral("[Service]\nRestart=on-failure\n"));
  EXPECT_EQ(unit.value(QStringLiteral("Service"), QStringLiteral("Restart")), QStringLiteral("on-failure"));
}

// A field code that is a word of its own is dropped, one inside a longer word stays as written,
// and "%%" becomes "%".
TEST(DesktopEntryTextTest, ExecSplitsByTheDesktopEntryRulesAndDropsFieldCodes) {
  struct Case {
    const char* exec;
    QStringList words;
  };
  // In the tab row the entry holds four backslashes: the value's escapes leave two, the quotes
  // leave one, and the remaining \t is read as a tab.
  const QList<Case> cases{
      {"/usr/bin/app %U", {"/usr/bin/app"}},
      {"\"/opt/My App/app\" --x=%f --pct=50%%", {"/opt/My App/app", "--x=%f", "--pct=50%"}},
      // as the generator's unit runs them
      {"/bin/echo \"tab\\\\\\\\there\"", {"/bin/echo", "tab\there"}},
      {"/bin/echo \"semi\\;colon\"", {"/bin/echo", "semi;colon"}},
      {"/bin/echo x%iy", {"/bin/echo", "x%iy"}},
      {"sh -c \"echo \\\\$HOME \\\"q\\\" \\`x\\`\"", {"sh", "-c", "echo $HOME \"q\" `x`"}},
      {"app %i %c %k", {"app"}},
      {"app \"unclosed", {"app", "unclosed"}},
  };
  for (const Case& c : cases) {
    const DesktopEntryText entry = DesktopEntryText::parse(QStringLiteral("[Desktop Entry]\nExec=") + QString::fromUtf8(c.exec));
    EXPECT_EQ(DesktopEntryText::execWords(entry.value(QStringLiteral("Exec")).value_or(QString())), c.words) << c.exec;
  }
}

// Hidden and the GNOME key stop an entry on other desktops too. OnlyShowIn needs just one of the
// current desktops in its list, so "ubuntu" beside "XFCE" does no harm.
TEST(DesktopEntryTextTest, StartsAtLoginFollowsHiddenTheGnomeKeyAndTheDesktopLists) {
  struct Case {
    const char* body;
    QStringList desktops;
    bool starts;
  };
  // An OnlyShowIn that is present but empty matches no desktop and stops the entry, unlike a
  // missing one. With no desktop known, NotShowIn has nothing to match, so the entry starts.
  const QList<Case> cases{
      {"", {"GNOME"}, true},
      {"Hidden=true\n", {"GNOME"}, false},
      {"X-GNOME-Autostart-enabled=false\n", {"KDE"}, false},
      {"OnlyShowIn=KDE;XFCE;\n", {"GNOME"}, false},
      {"OnlyShowIn=KDE;XFCE;\n", {"ubuntu", "XFCE"}, true},
      {"OnlyShowIn=\n", {"GNOME"}, false},
      {"NotShowIn=GNOME;\n", {"GNOME"}, false},
      {"NotShowIn=GNOME;\n", {}, true},
  };
  for (const Case& c : cases) {
    const DesktopEntryText entry =
        DesktopEntryText::parse(QStringLiteral("[Desktop Entry]\nExec=a\n") + QString::fromUtf8(c.body));
    EXPECT_EQ(entry.startsAtLogin(c.desktops), c.starts) << c.body;
  }
  // Keys of other groups do not count.
  const DesktopEntryText other =
      DesktopEntryText::parse(QStringLiteral("[Desktop Action x]\nHidden=true\n[Desktop Entry]\nExec=a\n"));
  EXPECT_TRUE(other.startsAtLogin({}));
  // A key without any header yields no group, which tells such text apart from a real entry.
  EXPECT_FALSE(DesktopEntryText::parse(QStringLiteral("Exec=a\n")).hasGroup());
}

}  // namespace
