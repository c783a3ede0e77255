#include "services/ScriptArguments.h"

#include <QSet>

#include <cstring>

namespace ScriptArguments {

namespace {

enum class Family { python, shell, perl, node, ruby, php, java, other };

Family familyOf(const QString& name) {
  if (name.startsWith(QLatin1String("python")) || name.startsWith(QLatin1String("pypy"))) return Family::python;
  if (name == QLatin1String("bash") || name == QLatin1String("sh") || name == QLatin1String("dash") ||
      name == QLatin1String("zsh") || name == QLatin1String("ksh") || name == QLatin1String("mksh"))
    return Family::shell;
  if (name.startsWith(QLatin1String("perl"))) return Family::perl;
  if (name == QLatin1String("node") || name == QLatin1String("nodejs")) return Family::node;
  if (name.startsWith(QLatin1String("ruby"))) return Family::ruby;
  if (name.startsWith(QLatin1String("php"))) return Family::php;
  if (name == QLatin1String("java")) return Family::java;
  return Family::other;
}

// One-letter options that take the next word (when nothing follows them in the same word), those
// whose argument is code or a module rather than a file, and those whose argument is the script.
struct Letters {
  const char* withArgument;
  const char* inlineCode;
  const char* restIsArgument = "";  // the rest of the word is the option's argument ("-Mstrict")
  const char* scriptFile = "";      // the option's argument is the script (php -f x.php)
};

Letters lettersOf(Family family) {
  switch (family) {
    case Family::python: return {"WXQ", "cm"};
    case Family::shell: return {"oO", "cs"};
    case Family::perl: return {"I", "eE", "MmxilCdDV0F"};
    case Family::node: return {"rC", "ep"};
    case Family::ruby: return {"IrCEF", "e", "xKTW0l"};
    case Family::php: return {"cdSztf", "rBRE", "", "f"};
    case Family::java: return {"", ""};
    case Family::other: return {"", "ceEmr"};
  }
  return {"", ""};
}

// Long options that take the next word, and those that give code.
bool longTakesArgument(Family family, const QString& word) {
  static const QSet<QString> shell{QStringLiteral("--rcfile"), QStringLiteral("--init-file")};
  static const QSet<QString> python{QStringLiteral("--check-hash-based-pycs")};
  static const QSet<QString> node{QStringLiteral("--require"), QStringLiteral("--import"), QStringLiteral("--loader"),
                                  QStringLiteral("--experimental-loader"), QStringLiteral("--conditions"),
                                  QStringLiteral("--input-type"), QStringLiteral("--title"),
                                  QStringLiteral("--env-file"), QStringLiteral("--stack-size")};
  switch (family) {
    case Family::shell: return shell.contains(word);
    case Family::python: return python.contains(word);
    case Family::node: return node.contains(word);
    default: return false;
  }
}

bool longGivesCode(const QString& word) {
  return word == QLatin1String("--eval") || word == QLatin1String("--print") || word == QLatin1String("--command");
}

Reading file(const QString& word) { return {Reading::Kind::file, word}; }
Reading inlineCode(const QString& option) { return {Reading::Kind::inlineCode, option}; }

}  // namespace

bool isInterpreter(const QString& program) {
  // Asked of every process at every refresh: two set lookups rather than the expression.
  static const QSet<QStringView> exact{u"node", u"nodejs", u"bash", u"sh", u"dash", u"zsh", u"ksh", u"mksh",
                                       u"fish", u"luajit", u"Rscript", u"pwsh", u"osascript", u"deno", u"bun",
                                       u"java"};
  static const QSet<QStringView> versioned{u"python", u"pypy", u"perl", u"ruby", u"php", u"lua", u"tclsh"};
  const QStringView name = QStringView(program).sliced(program.lastIndexOf(QLatin1Char('/')) + 1);
  if (exact.contains(name)) return true;
  qsizetype stem = name.size();
  while (stem > 0 && ((name[stem - 1] >= u'0' && name[stem - 1] <= u'9') || name[stem - 1] == u'.')) --stem;
  return versioned.contains(name.first(stem));
}

Reading read(const QStringList& argv, const QString& program) {
  if (argv.size() < 2) return {};
  const QString runs = program.isEmpty() ? argv.first() : program;
  const QString name = runs.mid(runs.lastIndexOf(QLatin1Char('/')) + 1);
  if (!isInterpreter(name)) return {};
  const Family family = familyOf(name);
  const Letters letters = lettersOf(family);
  for (qsizetype i = 1; i < argv.size(); ++i) {
    const QString& word = argv[i];
    if (word == QLatin1String("--")) {
      if (i + 1 >= argv.size()) return {};
      return file(argv[i + 1]);
    }
    if (family == Family::java && word == QLatin1String("-jar")) {
      if (i + 1 >= argv.size()) return {};
      return file(argv[i + 1]);
    }
    if (word == QLatin1String("-")) return {};  // the script comes on standard input
    if (word.startsWith(QLatin1String("--"))) {
      if (longGivesCode(word)) return inlineCode(word);
      if (word.startsWith(QLatin1String("--eval=")) || word.startsWith(QLatin1String("--print=")))
        return inlineCode(word.left(word.indexOf(QLatin1Char('='))));
      if (!word.contains(QLatin1Char('=')) && longTakesArgument(family, word)) ++i;
      continue;
    }
    // A shell's "+o option" takes a word too.
    if (word.startsWith(QLatin1Char('-')) || (family == Family::shell && word.startsWith(QLatin1Char('+')))) {
      for (qsizetype at = 1; at < word.size(); ++at) {
        const char letter = word[at].toLatin1();
        if (letter == 0) break;
        if (std::strchr(letters.inlineCode, letter)) {
          // A shell's -s reads the script from its input: no code on the line, no file either.
          if (family == Family::shell && letter == 's') return {};
          return inlineCode(QStringLiteral("-") + QLatin1Char(letter));
        }
        if (std::strchr(letters.restIsArgument, letter)) break;
        if (std::strchr(letters.scriptFile, letter)) {
          if (at + 1 < word.size()) return file(word.mid(at + 1));
          if (i + 1 >= argv.size()) return {};
          return file(argv[i + 1]);
        }
        if (std::strchr(letters.withArgument, letter)) {
          if (at + 1 == word.size()) ++i;  // its argument is the next word
          break;                           // else the rest of this word is
        }
      }
      continue;
    }
    if (family == Family::java) return {};  // a class name, not a file
    return file(word);
  }
  return {};
}

}  // namespace ScriptArguments
