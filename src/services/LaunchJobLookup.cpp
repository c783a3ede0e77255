#include "services/LaunchJobLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <chrono>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodeSignatureReader.h"
#include "platform/KernelRoot.h"
#include "services/LaunchItemScanner.h"

namespace LaunchJobLookup {

namespace {

constexpr qsizetype kMaxCmdlineBytes = 64 * 1024;
constexpr auto kDefinitionAge = std::chrono::seconds(60);

// Interpreters whose first non-option argument is the script they run.
const QRegularExpression kInterpreter(QStringLiteral(
    "^(python[0-9.]*|pypy[0-9.]*|perl[0-9.]*|ruby[0-9.]*|node|nodejs|bash|sh|dash|zsh|ksh|mksh|fish|php[0-9.]*|"
    "lua[0-9.]*|luajit|tclsh[0-9.]*|Rscript|pwsh|osascript|deno|bun|java)$"));

struct Cached {
  std::optional<Definition> definition;
  std::chrono::steady_clock::time_point at;
};
QMutex cacheLock;
QHash<QString, Cached> cache;

std::optional<QString> userName(quint32 uid) {
  struct passwd entry {};
  struct passwd* result = nullptr;
  QByteArray buffer(16384, '\0');
  if (::getpwuid_r(uid, &entry, buffer.data(), size_t(buffer.size()), &result) != 0 || !result || !result->pw_name)
    return std::nullopt;
  return QString::fromLocal8Bit(result->pw_name);
}

// The manager's FragmentPath and DropInPaths for the unit; asked once a minute at most per unit.
std::optional<Definition> askManager(const QString& unit, bool userManager, quint32 uid) {
  if (!LaunchItemScanner::isValidUnitName(unit)) return std::nullopt;
  QStringList arguments;
  if (userManager) {
    const quint32 me = static_cast<quint32>(::getuid());
    if (uid != me) {
      // Only root reaches another user's manager.
      const auto name = me == 0 ? userName(uid) : std::nullopt;
      if (!name) return std::nullopt;
      arguments << QStringLiteral("--user") << QStringLiteral("--machine=") + *name + QStringLiteral("@");
    } else {
      arguments << QStringLiteral("--user");
    }
  }
  const QString key = (userManager ? QString::number(uid) : QStringLiteral("system")) + QLatin1Char(':') + unit;
  const auto now = std::chrono::steady_clock::now();
  {
    QMutexLocker lock(&cacheLock);
    const auto it = cache.constFind(key);
    if (it != cache.cend() && now - it->at < kDefinitionAge && now >= it->at) return it->definition;
  }
  arguments << QStringLiteral("show") << QStringLiteral("--property=FragmentPath,DropInPaths") << QStringLiteral("--")
            << unit;
  const auto run = LaunchItemScanner::run(arguments);
  std::optional<Definition> definition;
  if (run.status == 0) definition = parseDefinition(run.output);
  QMutexLocker lock(&cacheLock);
  if (cache.size() > 4096) cache.clear();
  cache.insert(key, {definition, now});
  return definition;
}

QStringList commandLine(qint32 pid) {
  const auto bytes = KernelRoot::readFile("/proc/" + QByteArray::number(pid) + "/cmdline", kMaxCmdlineBytes);
  if (!bytes) return {};
  QStringList argv;
  for (const QByteArray& word : bytes->split('\0')) argv << QFile::decodeName(word);
  while (!argv.isEmpty() && argv.last().isEmpty()) argv.removeLast();
  return argv;
}

}  // namespace

std::optional<Definition> parseDefinition(const QString& showOutput) {
  Definition definition;
  for (const QString& line : showOutput.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("FragmentPath=")))
      definition.fragmentPath = line.mid(13).trimmed();
    else if (line.startsWith(QLatin1String("DropInPaths=")))
      definition.dropInPaths = line.mid(12).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  }
  if (!definition.fragmentPath.startsWith(QLatin1Char('/'))) return std::nullopt;
  return definition;
}

std::optional<QDateTime> newestDate(const QStringList& paths) {
  std::optional<qint64> newest;
  for (const QString& path : paths) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    for (const bool follow : {false, true}) {
      if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0) continue;
      const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
      if (!newest || ms > *newest) newest = ms;
    }
  }
  if (!newest) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(*newest, Qt::UTC);
}

std::optional<QString> scriptOf(const QStringList& argv, const QString& cwd) {
  if (argv.size() < 2) return std::nullopt;
  const QString program = argv.first().mid(argv.first().lastIndexOf(QLatin1Char('/')) + 1);
  if (!kInterpreter.match(program).hasMatch()) return std::nullopt;
  const bool java = program == QLatin1String("java");
  for (qsizetype i = 1; i < argv.size(); ++i) {
    const QString& word = argv[i];
    if (word == QLatin1String("--")) {
      if (i + 1 >= argv.size()) return std::nullopt;
      const QString& next = argv[i + 1];
      return next.startsWith(QLatin1Char('/')) || cwd.isEmpty() ? next : cwd + QLatin1Char('/') + next;
    }
    if (java && word == QLatin1String("-jar")) {
      if (i + 1 >= argv.size()) return std::nullopt;
      const QString jar = argv[i + 1];
      return jar.startsWith(QLatin1Char('/')) || cwd.isEmpty() ? jar : cwd + QLatin1Char('/') + jar;
    }
    if (word.startsWith(QLatin1Char('-'))) {
      // Code given inline or a module by name: no script file.
      if (word == QLatin1String("-c") || word == QLatin1String("-e") || word == QLatin1String("-m") ||
          word == QLatin1String("-E") || word == QLatin1String("--eval") || word == QLatin1String("-r"))
        return std::nullopt;
      continue;
    }
    if (java) return std::nullopt;  // a class name, not a file
    if (word.startsWith(QLatin1Char('/')) || cwd.isEmpty()) return word;
    return cwd + QLatin1Char('/') + word;
  }
  return std::nullopt;
}

std::optional<LaunchJobInfo> job(LaunchOriginResolver& resolver, qint32 pid, quint32 uid) {
  const auto group = resolver.controlGroup(pid);
  if (!group) return std::nullopt;
  const auto ref = resolver.job(*group);
  if (!ref) return std::nullopt;
  LaunchJobInfo info;
  info.label = ref->label;
  info.plistPath = ref->plistPath;
  QStringList files;
  const bool autostart = info.label.endsWith(QLatin1String(".desktop"));
  const bool userManager = group->userManager && !group->unit.startsWith(QLatin1String("user@"));
  if (!autostart) {
    if (const auto definition = askManager(group->unit, userManager, uid)) {
      info.plistPath = definition->fragmentPath;
      files << definition->fragmentPath << definition->dropInPaths;
    } else if (userManager && uid != static_cast<quint32>(::getuid())) {
      // Another user's unit the manager did not name: this user's folders would only find a namesake.
      info.plistPath.clear();
    }
  }
  if (files.isEmpty() && !info.plistPath.isEmpty()) {
    files << info.plistPath;
    const QString dropIns = info.plistPath + QStringLiteral(".d");
    for (const QString& conf : QDir(dropIns).entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name))
      files << dropIns + QLatin1Char('/') + conf;
  }
  if (!files.isEmpty()) info.modified = newestDate(files);

  QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
  if (const auto script = scriptOf(commandLine(pid), cwd)) {
    info.script = QDir::cleanPath(*script);
    info.scriptPackaged = CodeSignatureReader::read(*info.script).kind == SigningKind::apple;
  }
  return info;
}

}  // namespace LaunchJobLookup
