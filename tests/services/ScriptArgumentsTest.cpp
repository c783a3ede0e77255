/*
 * Checks ScriptArguments against tables of written-out command lines, without starting a process
 * or creating a file. One test passes each argument list, with or without a program path, to read
 * and compares both the kind of the reading and its word. The other asks isInterpreter about
 * single program paths, including near misses that only begin like an interpreter's name.
 */
#include <gtest/gtest.h>

#include "services/ScriptArguments.h"

namespace {

using Kind = ScriptArguments::Reading::Kind;

QStringList argvOf(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* w : list) out << QString::fromUtf8(w);
  return out;
}

}  // namespace

// What an interpreter's command line runs, its options read as that interpreter reads them.
TEST(ScriptArguments, ReadsTheScriptOrTheInlineCode) {
  struct Case {
    QStringList argv;
    // The image's path, or null where argv[0] alone has to name the interpreter. When set it wins:
    // a python3 argument list under /usr/bin/sleep reads as none.
    QString program;
    Kind kind;
    // The script's name just as the command line gives it, so x.py stays relative, or the option
    // that brings inline code, without what is joined to it: -uc gives -c and --eval=1 gives
    // --eval. Empty when the kind is none.
    QString word;
  };
  const QString none;
  // Several rows hinge on options that take a value. In "-W /usr/bin/sleep x.py" the path belongs
  // to -W, and a reader that didn't skip it would report sleep as the script.
  const Case cases[] = {
      {argvOf({"python3", "/tmp/x.py", "0.0.0.0"}), none, Kind::file, QStringLiteral("/tmp/x.py")},
      {argvOf({"python3", "-W", "/usr/bin/sleep", "x.py"}), none, Kind::file, QStringLiteral("x.py")},
      {argvOf({"python3", "-u", "-X", "dev", "x.py"}), none, Kind::file, QStringLiteral("x.py")},
      {argvOf({"python3", "-c", "import socket"}), none, Kind::inlineCode, QStringLiteral("-c")},
      {argvOf({"python3", "-uc", "import socket"}), none, Kind::inlineCode, QStringLiteral("-c")},
      {argvOf({"python3", "-m", "http.server"}), none, Kind::inlineCode, QStringLiteral("-m")},
      {argvOf({"python3"}), none, Kind::none, QString()},
      {argvOf({"python3", "-"}), none, Kind::none, QString()},
      {argvOf({"perl", "-e", "print 1"}), none, Kind::inlineCode, QStringLiteral("-e")},
      {argvOf({"perl", "-Mstrict", "-I", "/lib", "s.pl"}), none, Kind::file, QStringLiteral("s.pl")},
      {argvOf({"sh", "-c", "sleep 1; true"}), none, Kind::inlineCode, QStringLiteral("-c")},
      {argvOf({"bash", "-s"}), none, Kind::none, QString()},
      {argvOf({"bash", "-o", "errexit", "run.sh"}), none, Kind::file, QStringLiteral("run.sh")},
      {argvOf({"node", "--eval", "1"}), none, Kind::inlineCode, QStringLiteral("--eval")},
      {argvOf({"node", "--eval=1"}), none, Kind::inlineCode, QStringLiteral("--eval")},
      {argvOf({"node", "--require", "pre.js", "app.js"}), none, Kind::file, QStringLiteral("app.js")},
      {argvOf({"ruby", "-e", "1"}), none, Kind::inlineCode, QStringLiteral("-e")},
      {argvOf({"php", "-r", "echo 1;"}), none, Kind::inlineCode, QStringLiteral("-r")},
      {argvOf({"php", "-d", "x=1", "-f", "site.php"}), none, Kind::file, QStringLiteral("site.php")},
      {argvOf({"java", "-cp", "lib", "Main"}), none, Kind::none, QString()},
      {argvOf({"java", "-Xmx1g", "-jar", "/tmp/app.jar"}), none, Kind::file, QStringLiteral("/tmp/app.jar")},
      {argvOf({"python3", "--", "-odd.py"}), none, Kind::file, QStringLiteral("-odd.py")},
      // argv[0] is the process's own word; the image decides.
      {argvOf({"sshd", "/tmp/x.py"}), QStringLiteral("/usr/bin/python3.11"), Kind::file, QStringLiteral("/tmp/x.py")},
      {argvOf({"python3", "/tmp/x.py"}), QStringLiteral("/usr/bin/sleep"), Kind::none, QString()},
  };
  for (const Case& c : cases) {
    const ScriptArguments::Reading r = ScriptArguments::read(c.argv, c.program);
    const std::string what = c.argv.join(QLatin1Char(' ')).toStdString();
    // The cast makes a mismatch print as plain numbers.
    EXPECT_EQ(int(r.kind), int(c.kind)) << what;
    EXPECT_EQ(r.word, c.word) << what;
  }
}

TEST(ScriptArguments, KnowsInterpretersByTheirFileName) {
  struct Case {
    const char* program;
    bool interpreter;
  };
  // A version of digits and dots may follow the name, as in perl5.36.0, but other trailing text
  // may not, as in python3-config or shx. U+0663 is a digit in Unicode but not in ASCII, so it
  // doesn't count as a version.
  const Case cases[] = {{"/usr/bin/python3.11", true}, {"/usr/bin/python3", true},  {"python", true},
                        {"/usr/bin/perl5.36.0", true}, {"/usr/bin/dash", true},     {"/bin/sh", true},
                        {"/usr/lib/jvm/x/bin/java", true}, {"/usr/bin/node", true}, {"/usr/bin/php8.2", true},
                        {"/usr/bin/python3-config", false}, {"/usr/bin/sleep", false}, {"/usr/bin/shx", false},
                        {"/usr/bin/python\u0663", false}, {"", false}};
  for (const Case& c : cases)
    EXPECT_EQ(ScriptArguments::isInterpreter(QString::fromUtf8(c.program)), c.interpreter) << c.program;
}
