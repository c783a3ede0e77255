/*
 * Works out which program file stands behind a command line, and which processes run in a control
 * group. startedProgram peels wrappers off a word list one layer at a time, env, then a shell's -c
 * string, then flatpak, and looks the remaining name up in the given folders. processes finds the
 * group's folder through controlGroupFolder and walks down from it, reading process numbers and
 * their images. Commands are only read as text and files on disk; nothing is executed.
 */
#include "services/LaunchUnitCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/LibProc.h"
#include "services/DefinitionFiles.h"

namespace LaunchUnitCode {

namespace {

// systemd's default search path for a command without a slash.
const QStringList kDefaultPath{QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"),
                               QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
                               QStringLiteral("/bin")};

// stat follows links, so a link to a program counts. The regular-file test is needed because a
// folder with search permission also passes X_OK.
bool isExecutableFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.constData(), X_OK) == 0;
}

// Falls back to the name itself, so a result without a slash means that no folder had it. Relative
// folders are skipped, since they would depend on this process's working directory.
QString lookedUp(const QString& name, const QStringList& folders) {
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) return name;
  for (const QString& folder : folders) {
    if (!folder.startsWith(QLatin1Char('/'))) continue;
    const QString candidate = folder + QLatin1Char('/') + name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return name;
}

QString baseName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The part before the first = must be a variable name: A_1=x passes, while =x, 1A=x and --a=b do
// not.
bool isAssignment(const QString& word) {
  const qsizetype eq = word.indexOf(QLatin1Char('='));
  if (eq <= 0) return false;
  for (qsizetype i = 0; i < eq; ++i) {
    const QChar c = word[i];
    if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || (i == 0 && c.isDigit())) return false;
  }
  return true;
}

// A shell line's words as far as its first command needs: quotes honoured, an operator ends it.
QStringList shellWords(const QString& line) {
  QStringList words;
  QString word;
  // Kept apart from word so that a quoted empty string still counts as a word: '' sets inWord and
  // leaves word empty.
  bool inWord = false;
  QChar quote;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    // Within double quotes a backslash takes the next character as it is, within single quotes it
    // is an ordinary character. Spaces and operators lose their meaning in both.
    if (!quote.isNull()) {
      if (c == quote) {
        quote = QChar();
      } else if (c == QLatin1Char('\\') && quote == QLatin1Char('"') && i + 1 < line.size()) {
        word += line[++i];
      } else {
        word += c;
      }
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      inWord = true;
    } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
    } else if (c.isSpace() || QStringLiteral(";&|<>()").contains(c)) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
      // An operator closes the word before it and ends the reading: "A=1 prog>log" gives A=1 and
      // prog.
      if (!c.isSpace()) break;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words << word;
  return words;
}

// env's words: options (with their values), NAME=VALUE, then the program.
QStringList afterEnv(QStringList words) {
  // Drops env itself, so the list must not be empty; startedProgram checks that before each layer.
  words.removeFirst();
  while (!words.isEmpty()) {
    const QString w = words.first();
    if (w == QLatin1String("--")) {
      words.removeFirst();
      break;
    }
    // These options take their value from the next word, so both go: "env -u HOME A=1 prog x"
    // leaves "prog x". Joined forms such as --unset=HOME are one word and fall to the dash test
    // below.
    if (w == QLatin1String("-u") || w == QLatin1String("-C") || w == QLatin1String("--unset") ||
        w == QLatin1String("--chdir") || w == QLatin1String("-S") || w == QLatin1String("--split-string")) {
      if (w == QLatin1String("-S") || w == QLatin1String("--split-string")) {
        // The string holds the program and its arguments.
        return words.size() > 1 ? shellWords(words[1]) + words.mid(2) : QStringList{};
      }
      // The bound covers an option that is the last word, with no value after it.
      words.remove(0, std::min<qsizetype>(2, words.size()));
      continue;
    }
    if (w.startsWith(QLatin1Char('-')) || isAssignment(w)) {
      words.removeFirst();
      continue;
    }
    break;
  }
  return words;
}

const QStringList kShells{QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"), QStringLiteral("zsh")};

// The command string a shell runs with -c, when it does.
std::optional<QString> shellCommand(const QStringList& words) {
  for (qsizetype i = 1; i < words.size(); ++i) {
    const QString& w = words[i];
    if (w == QLatin1String("--") || !w.startsWith(QLatin1Char('-'))) return std::nullopt;
    // Long options must be passed over before the search for c, or --norc would be taken for -c.
    if (w.startsWith(QLatin1String("--"))) continue;
    // Short options may be bundled: "bash -lc 'prog x'" gives "prog x". A -c with nothing after it
    // gives an empty string, which startedProgram treats as no inner command.
    if (w.mid(1).contains(QLatin1Char('c'))) return words.value(i + 1);
  }
  return std::nullopt;
}

// command= of the [Application] group of an installed application's metadata.
QString applicationCommand(const QString& metadata) {
  bool inGroup = false;
  for (const QString& raw : metadata.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Every group header sets this anew, so a command= under another group is not picked up.
      inGroup = line == QLatin1String("[Application]");
      continue;
    }
    if (inGroup && line.startsWith(QLatin1String("command="))) return line.mid(8).trimmed();
  }
  return {};
}

QString flatpakProgram(const QStringList& words, const QStringList& roots) {
  // flatpak [global options] run [options] APP [args]
  qsizetype i = 1;
  while (i < words.size() && words[i].startsWith(QLatin1Char('-'))) ++i;
  if (words.value(i) != QLatin1String("run")) return {};
  ++i;
  QString command;
  while (i < words.size() && words[i].startsWith(QLatin1Char('-'))) {
    if (words[i].startsWith(QLatin1String("--command="))) command = words[i].mid(10);
    ++i;
  }
  // Only the id of a full reference is kept: app/arch/branch gives app. It becomes part of a path
  // below, hence the refusal of "..".
  const QString app = words.value(i).section(QLatin1Char('/'), 0, 0);
  if (app.isEmpty() || app.contains(QLatin1String(".."))) return {};
  for (const QString& root : roots) {
    const QString active = root + QStringLiteral("/app/") + app + QStringLiteral("/current/active");
    QString name = command;
    if (name.isEmpty()) {
      // Never opened when it is not a regular file (a FIFO would block).
      const auto metadata = DefinitionFiles::read(QFile::encodeName(active + QStringLiteral("/metadata"))).bytes;
      if (!metadata) continue;
      name = applicationCommand(QString::fromUtf8(*metadata));
      if (name.isEmpty()) continue;
    }
    // Inside the sandbox the application's files are /app, and its PATH starts with /app/bin.
    const QString files = active + QStringLiteral("/files");
    // Cutting four characters keeps the slash: /app/bin/tool becomes <files>/bin/tool. Other
    // absolute paths are returned unchanged.
    if (name.startsWith(QLatin1String("/app/"))) return files + name.mid(4);
    if (name.startsWith(QLatin1Char('/'))) return name;
    return files + QStringLiteral("/bin/") + name;
  }
  return {};
}

}  // namespace

QString executable(const QString& path, const QStringList& searchPath) {
  return lookedUp(path, searchPath.isEmpty() ? kDefaultPath : searchPath);
}

QString controlGroupFolder(const QString& controlGroup, const KernelRoot& root) {
  // The value is appended to the hierarchy's folder, so it has to begin with a slash, and a "/.."
  // in it could lead out of that folder.
  if (!controlGroup.startsWith(QLatin1Char('/')) || controlGroup.contains(QLatin1String("/.."))) return {};
  for (const char* hierarchy : {"/fs/cgroup", "/fs/cgroup/unified", "/fs/cgroup/systemd"}) {
    const QString candidate = QFile::decodeName(root.sysPath(hierarchy)) + controlGroup;
    if (QFileInfo::exists(candidate + QStringLiteral("/cgroup.procs"))) return candidate;
  }
  return {};
}

QList<std::pair<qint32, QString>> processes(const QString& controlGroup, qsizetype limit, const KernelRoot& root) {
  QList<std::pair<qint32, QString>> out;
  const QString base = controlGroupFolder(controlGroup, root);
  if (base.isEmpty()) return out;
  QStringList groups{base};
  QSet<qint32> seen;
  // Breadth-first: subgroups are appended to the list while it is being walked, which is why it
  // goes by index and not by iterator. The walk stops when the list reaches 1024 groups or the
  // result reaches the limit, so a large tree may be covered only in part.
  for (qsizetype g = 0; g < groups.size() && groups.size() < 1024 && out.size() < limit; ++g) {
    const auto procs = KernelRoot::readFile(QFile::encodeName(groups[g] + QStringLiteral("/cgroup.procs")), 64 << 10);
    if (procs)
      for (const QByteArray& line : procs->split('\n')) {
        bool ok = false;
        const qint32 pid = line.trimmed().toInt(&ok);
        // A process that moves to another group during the walk could turn up twice; seen keeps it
        // to one entry.
        if (!ok || pid <= 0 || seen.contains(pid) || out.size() >= limit) continue;
        seen.insert(pid);
        const auto image = LibProc::executablePath(pid, root);
        // A process whose image cannot be read is left out and does not use up the limit.
        if (image && !image->path.isEmpty()) out.append({pid, image->path});
      }
    for (const QString& sub : QDir(groups[g]).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
      groups << groups[g] + QLatin1Char('/') + sub;
  }
  return out;
}

QString startedProgram(const QStringList& given, const QStringList& path, const QStringList& flatpakRoots) {
  QStringList words = given;
  // A few layers at most: env sh -c "exec env …".
  for (int depth = 0; depth < 8 && !words.isEmpty(); ++depth) {
    const QString name = baseName(words.first());
    if (name == QLatin1String("env")) {
      words = afterEnv(words);
      continue;
    }
    if (kShells.contains(name)) {
      const auto line = shellCommand(words);
      if (!line) break;  // a script file: the shell is what runs it
      QStringList inner = shellWords(*line);
      while (!inner.isEmpty() && (isAssignment(inner.first()) || inner.first() == QLatin1String("exec")))
        inner.removeFirst();
      // Nothing is left to run, so words still holds the shell and the shell is the answer.
      if (inner.isEmpty()) break;
      words = inner;
      continue;
    }
    if (name == QLatin1String("flatpak")) {
      const QString program = flatpakProgram(words, flatpakRoots);
      // When no installation yields a program, the flatpak command itself is the answer.
      if (!program.isEmpty()) return program;
    }
    break;
  }
  // afterEnv can use up all the words, as for a bare env; the first given word is then returned
  // without a lookup.
  if (words.isEmpty()) return given.value(0);
  // The path is used as given: unlike in executable(), an empty one does not stand for the default
  // folders, and the name stays as it is.
  return lookedUp(words.first(), path);
}

QStringList flatpakInstallations(const QString& home) {
  QStringList roots;
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  // An unset or relative value is replaced by the usual folder under the home. The user's
  // installation goes first because flatpakProgram takes the first match.
  if (!data.startsWith(QLatin1Char('/'))) data = home + QStringLiteral("/.local/share");
  roots << data + QStringLiteral("/flatpak") << QStringLiteral("/var/lib/flatpak");
  return roots;
}

}  // namespace LaunchUnitCode
