#include "services/AskTools.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/ChildProcess.h"
#include "services/AskCommand.h"

namespace AskTools {

namespace {

constexpr qsizetype kShellOutputCap = 64 * 1024;
constexpr qsizetype kVersionOutputCap = 64 * 1024;
const QString kFallbackShell = QStringLiteral("/bin/sh");

QStringList versionPathFolders() {
  return {QStringLiteral("/home/linuxbrew/.linuxbrew/bin"), QStringLiteral("/usr/local/bin"),
          QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
}

ChildProcess::Request quietRequest(const QString& program, const QStringList& arguments, const Context& context) {
  ChildProcess::Request request;
  request.program = program;
  request.arguments = arguments;
  request.inputFromNull = true;
  request.discardErrors = true;
  request.timeout = std::chrono::milliseconds(context.timeoutMs);
  request.killGrace = std::chrono::milliseconds(500);
  return request;
}

}  // namespace

QString sourceName(Source source) {
  switch (source) {
    case Source::customPath: return QStringLiteral("custom path");
    case Source::applicationPath: return QStringLiteral("PATH");
    case Source::searchFolder: return QStringLiteral("search folder");
    case Source::loginShell: return QStringLiteral("login shell");
  }
  return {};
}

bool isExecutableFile(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return false;
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.constData(), X_OK) == 0;
}

QString usableShell(const QString& passwordShell) {
  return isExecutableFile(passwordShell) ? passwordShell : kFallbackShell;
}

QString loginShellOfUser() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 1 << 20)
    buffer.resize(buffer.size() * 2);
  return usableShell(found && found->pw_shell ? QFile::decodeName(found->pw_shell) : QString());
}

QString userShell() {
  const QString fromEnvironment = qEnvironmentVariable("SHELL");
  if (isExecutableFile(fromEnvironment)) return fromEnvironment;
  return loginShellOfUser();
}

Context live() {
  Context context;
  context.searchDirectories = AskCommand::searchDirectories();
  context.applicationPath = ChildProcess::applicationPath();
  return context;
}

QStringList pathFolders(const std::optional<QString>& path) {
  QStringList folders;
  if (!path) return folders;
  for (QString folder : path->split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    // A relative entry would depend on the working folder: never searched.
    if (!folder.startsWith(QLatin1Char('/'))) continue;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (!folders.contains(folder)) folders.append(folder);
  }
  return folders;
}

QStringList searchedFolders(const Context& context) {
  QStringList folders = pathFolders(context.applicationPath);
  for (const QString& folder : context.searchDirectories)
    if (!folders.contains(folder)) folders.append(folder);
  return folders;
}

std::optional<Found> find(AskBackend tool, const std::optional<QString>& custom, bool loginShell,
                          const Context& context) {
  if (custom && !custom->isEmpty() && isExecutableFile(*custom)) return Found{*custom, Source::customPath};
  const QString name = toRaw(tool);
  const QStringList onPath = pathFolders(context.applicationPath);
  for (const QString& folder : onPath) {
    const QString candidate = folder + QLatin1Char('/') + name;
    if (isExecutableFile(candidate)) return Found{candidate, Source::applicationPath};
  }
  for (const QString& folder : context.searchDirectories) {
    const QString candidate = folder + QLatin1Char('/') + name;
    if (!onPath.contains(folder) && isExecutableFile(candidate)) return Found{candidate, Source::searchFolder};
  }
  if (loginShell) {
    const std::optional<QString> reported = loginShellLookup(name, context);
    if (reported && isExecutableFile(*reported)) return Found{*reported, Source::loginShell};
  }
  return std::nullopt;
}

std::optional<QString> locate(AskBackend tool, const std::optional<QString>& custom, bool loginShell,
                              const Context& context) {
  const std::optional<Found> found = find(tool, custom, loginShell, context);
  if (!found) return std::nullopt;
  return found->path;
}

std::optional<QString> loginShellLookup(const QString& name, const Context& context) {
  // The name becomes part of a shell line, so only a plain tool name is looked up; every
  // shell (sh, bash, zsh, fish) reads "command -v NAME" the same way.
  static const QRegularExpression plainName(QStringLiteral("^[a-z][a-z0-9_-]*$"));
  if (!plainName.match(name).hasMatch()) return std::nullopt;
  const QString shell = context.loginShell.isEmpty() ? userShell() : context.loginShell;
  // bash reads ~/.bashrc only when interactive and not a login shell, yet that file is where
  // installers (nvm and the like) add to PATH; the line reads it after the login profile.
  QString line = QStringLiteral("command -v ") + name;
  if (QFileInfo(shell).fileName() == QLatin1String("bash"))
    line.prepend(QStringLiteral("[ -r \"$HOME/.bashrc\" ] && . \"$HOME/.bashrc\" >/dev/null 2>&1; "));
  ChildProcess::Request request =
      quietRequest(shell, {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-c"), line}, context);
  request.environment = ChildProcess::environmentWithPath(ChildProcess::applicationPath());
  if (context.home) {
    request.environment.removeIf([](const QString& entry) { return entry.startsWith(QLatin1String("HOME=")); });
    request.environment.append(QStringLiteral("HOME=") + *context.home);
  }
  request.outputCap = kShellOutputCap;
  const ChildProcess::Result result = ChildProcess::run(request);
  if (result.launchError || result.ending != ChildProcess::Ending::none || !result.exited || result.status != 0)
    return std::nullopt;
  const QStringList lines = QString::fromUtf8(result.output).split(QLatin1Char('\n'));
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    const QString trimmed = line->trimmed();
    if (!trimmed.isEmpty()) return trimmed;
  }
  return QString();
}

std::optional<QString> readVersion(const QString& executable, const Context& context) {
  if (!isExecutableFile(executable)) return std::nullopt;
  ChildProcess::Request request = quietRequest(executable, {QStringLiteral("--version")}, context);
  request.environment = ChildProcess::environmentWithPath(AskCommand::childPath(
      QFileInfo(executable).absolutePath(), ChildProcess::applicationPath(), versionPathFolders()));
  request.outputCap = kVersionOutputCap;
  const ChildProcess::Result result = ChildProcess::run(request);
  if (result.launchError) return std::nullopt;
  // A hang is ended at the limit; whatever it printed before still counts.
  return parseVersion(QString::fromUtf8(result.output));
}

std::optional<QString> parseVersion(const QString& output) {
  QString piece;
  const auto consider = [&]() -> std::optional<QString> {
    qsizetype from = 0;
    qsizetype to = piece.size();
    const auto trims = [](QChar c) {
      return c == QLatin1Char('v') || c == QLatin1Char(',') || c == QLatin1Char('(') || c == QLatin1Char(')');
    };
    while (from < to && trims(piece[from])) ++from;
    while (to > from && trims(piece[to - 1])) --to;
    const QString trimmed = piece.mid(from, to - from);
    piece.clear();
    if (trimmed.isEmpty() || !trimmed.contains(QLatin1Char('.'))) return std::nullopt;
    const char32_t first = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1
                               ? QChar::surrogateToUcs4(trimmed.at(0), trimmed.at(1))
                               : trimmed.at(0).unicode();
    if (!QChar::isNumber(first)) return std::nullopt;
    return trimmed;
  };
  for (QChar c : output) {
    if (c.isSpace()) {
      if (auto version = consider()) return version;
    } else {
      piece += c;
    }
  }
  return consider();
}

}  // namespace AskTools
