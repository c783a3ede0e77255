#include "services/LaunchItemScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <limits>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/HomeFolder.h"
#include "platform/PropertyList.h"

namespace LaunchItemScanner {

namespace {

QMutex environmentMutex;
std::optional<Environment> current;

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString trimBlanks(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end - 1])) --end;
  return text.mid(start, end - start);
}

QStringList nonEmptyLines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// A decimal Int32 with an optional sign and nothing else around it.
std::optional<qint32> parseInt32(const QString& text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
    negative = text[i++] == QLatin1Char('-');
  if (i == text.size()) return std::nullopt;
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > qint64(1) << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) return std::nullopt;
  return static_cast<qint32>(value);
}

std::optional<QString> exitStatus(const QString& field) {
  if (field == QLatin1String("-")) return std::nullopt;
  return field;
}

}  // namespace

Environment Environment::system() {
  Environment env;
  env.home = realHomeDirectory();
  env.folders = LaunchdFolders::forHome(env.home);
  env.uid = static_cast<quint32>(::getuid());
  env.launchctl = QStringLiteral("/bin/launchctl");
  return env;
}

Environment environment() {
  QMutexLocker lock(&environmentMutex);
  if (!current) current = Environment::system();  // the home is read once
  return *current;
}

void setEnvironment(const Environment& environment) {
  QMutexLocker lock(&environmentMutex);
  current = environment;
}

QList<Folder> directories() {
  const LaunchdFolders folders = environment().folders;
  return {
      {folders.userAgents, LaunchItemKind::agent, LaunchItemScope::user},
      {folders.globalAgents, LaunchItemKind::agent, LaunchItemScope::global},
      {folders.globalDaemons, LaunchItemKind::daemon, LaunchItemScope::global},
      {folders.systemAgents, LaunchItemKind::agent, LaunchItemScope::apple},
      {folders.systemDaemons, LaunchItemKind::daemon, LaunchItemScope::apple},
  };
}

QList<LaunchItem> definitions() {
  QList<LaunchItem> items;
  for (const Folder& folder : directories()) {
    // Names are read as bytes: one that is not UTF-8 is shown lossily but still opened by its bytes.
    const QByteArray nativeFolder = QFile::encodeName(folder.path);
    DIR* dir = ::opendir(nativeFolder.constData());
    if (!dir) continue;
    while (const dirent* entry = ::readdir(dir)) {
      const QByteArray name(entry->d_name);
      if (!name.endsWith(".plist")) continue;
      const QByteArray native = nativeFolder + '/' + name;
      const QString path = QFile::decodeName(native);
      const PropertyList::Parsed read = PropertyList::readNativeFile(native);
      if (read.status == PropertyList::Status::tooLarge || read.status == PropertyList::Status::tooComplex) {
        LaunchItem item(QVariantMap(), path, folder.kind, folder.scope);
        item.tooLargeToRead = true;
        item.nativePath = native;
        items.append(item);
        continue;
      }
      if (!read.value || read.value->typeId() != QMetaType::QVariantMap) continue;
      LaunchItem item(read.value->toMap(), path, folder.kind, folder.scope);
      item.nativePath = native;
      items.append(item);
    }
    ::closedir(dir);
  }
  return items;
}

RawPlist rawPlistText(const QString& path) { return rawPlistText(QFile::encodeName(path)); }

RawPlist rawPlistText(const QByteArray& nativePath) {
  struct stat st {};
  if (::lstat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const PropertyList::Parsed read = PropertyList::readNativeFile(nativePath);
  if (read.status == PropertyList::Status::tooLarge || read.status == PropertyList::Status::tooComplex)
    return {std::nullopt, true};
  if (!read.value) return {};
  const auto xml = PropertyList::toXml(*read.value, PropertyList::kMaxXmlBytes);
  if (!xml) return {std::nullopt, true};
  if (xml->isEmpty()) return {};
  return {QString::fromUtf8(*xml), false};
}

std::optional<QString> rawPlist(const QString& path) { return rawPlistText(path).text; }

RunResult run(const QStringList& arguments) {
  QList<QByteArray> native;
  native.reserve(arguments.size());
  for (const QString& argument : arguments) native << QFile::encodeName(argument);
  return run(native);
}

RunResult run(const QList<QByteArray>& arguments) {
  const Environment env = environment();
  if (!QFileInfo(env.launchctl).isExecutable())
    return {-1, QStringLiteral("launchctl was not found at %1.").arg(env.launchctl)};

  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  // QProcess passes text arguments; a path that is not UTF-8 must reach launchctl as its bytes,
  // so the child executes the byte list itself (prepared here: nothing is allocated after fork).
  QList<QByteArray> argv{QFile::encodeName(env.launchctl)};
  argv << arguments;
  std::vector<char*> pointers;
  pointers.reserve(size_t(argv.size()) + 1);
  for (QByteArray& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  QStringList shown;
  for (const QByteArray& argument : arguments) shown << QFile::decodeName(argument);
  process.setChildProcessModifier([&pointers] {
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  });
  process.start(env.launchctl, shown, QIODevice::ReadOnly);
  if (!process.waitForStarted(env.timeoutMs))
    return {-1, QStringLiteral("launchctl could not be started: %1").arg(process.errorString())};
  if (!process.waitForFinished(env.timeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    // A cut-off listing would show loaded jobs as unloaded; give no listing instead.
    return {-1, QStringLiteral("launchctl did not finish within %1 seconds.").arg(env.timeoutMs / 1000.0)};
  }
  const QString output = QString::fromUtf8(process.readAll());
  if (process.exitStatus() != QProcess::NormalExit) return {-1, output};
  return {process.exitCode(), output};
}

QHash<QString, LiveJob> parseList(const QString& text) {
  QHash<QString, LiveJob> jobs;
  const QStringList lines = nonEmptyLines(text);
  for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line is the header
    const QString& line = lines[i];
    const qsizetype firstTab = line.indexOf(QLatin1Char('\t'));
    if (firstTab < 0) continue;
    const qsizetype secondTab = line.indexOf(QLatin1Char('\t'), firstTab + 1);
    if (secondTab < 0) continue;
    LiveJob job;
    job.pid = parseInt32(line.left(firstTab));
    job.lastExitStatus = exitStatus(line.mid(firstTab + 1, secondTab - firstTab - 1));
    jobs.insert(line.mid(secondTab + 1), job);
  }
  return jobs;
}

QHash<QString, LiveJob> parsePrint(const QString& text) {
  QHash<QString, LiveJob> jobs;
  bool inServices = false;
  for (const QString& raw : nonEmptyLines(text)) {
    const QString line = trimBlanks(raw);
    if (!inServices) {
      inServices = line == QLatin1String("services = {");
      continue;
    }
    if (line == QLatin1String("}")) break;
    // pid, exit status, then the rest of the line as the label
    QStringList parts;
    qsizetype i = 0;
    while (parts.size() < 2) {
      while (i < line.size() && line[i] == QLatin1Char(' ')) ++i;
      if (i == line.size()) break;
      const qsizetype start = i;
      while (i < line.size() && line[i] != QLatin1Char(' ')) ++i;
      parts << line.mid(start, i - start);
    }
    if (parts.size() < 2) continue;
    const QString label = trimBlanks(line.mid(i));
    if (label.isEmpty()) continue;
    LiveJob job;
    const auto pid = parseInt32(parts[0]);
    if (pid && *pid >= 1) job.pid = pid;
    job.lastExitStatus = exitStatus(parts[1]);
    jobs.insert(label, job);
  }
  return jobs;
}

QHash<QString, bool> parseDisabled(const QString& text) {
  QHash<QString, bool> flags;
  const QString arrow = QStringLiteral("=>");
  for (const QString& raw : nonEmptyLines(text)) {
    const QString line = trimBlanks(raw);
    if (!line.startsWith(QLatin1Char('"'))) continue;
    const qsizetype at = line.indexOf(arrow);
    if (at < 0) continue;
    QString label = trimBlanks(line.left(at));
    qsizetype start = 0, end = label.size();
    while (start < end && label[start] == QLatin1Char('"')) ++start;
    while (end > start && label[end - 1] == QLatin1Char('"')) --end;
    label = label.mid(start, end - start);
    const QString value = trimBlanks(line.mid(at + arrow.size()));
    flags.insert(label, value == QLatin1String("disabled") || value == QLatin1String("true"));
  }
  return flags;
}

LiveState liveState() {
  const QString gui = QStringLiteral("gui/") + QString::number(environment().uid);
  LiveState state;
  state.gui = parseList(run({QStringLiteral("list")}).output);
  state.system = parsePrint(run({QStringLiteral("print"), QStringLiteral("system")}).output);
  state.guiDisabled = parseDisabled(run({QStringLiteral("print-disabled"), gui}).output);
  state.systemDisabled = parseDisabled(run({QStringLiteral("print-disabled"), QStringLiteral("system")}).output);
  return state;
}

QList<LaunchItem> merge(const QList<LaunchItem>& items, const LiveState& state) {
  QList<LaunchItem> merged;
  merged.reserve(items.size());
  for (LaunchItem item : items) {
    const bool daemon = item.kind == LaunchItemKind::daemon;
    const auto& jobs = daemon ? state.system : state.gui;
    const auto& disabled = daemon ? state.systemDisabled : state.guiDisabled;
    const auto job = jobs.constFind(item.label);
    item.isLoaded = job != jobs.cend();
    item.pid = item.isLoaded ? job->pid : std::nullopt;
    item.lastExitStatus = item.isLoaded ? job->lastExitStatus : std::nullopt;
    const auto flag = disabled.constFind(item.label);
    item.isDisabled = flag != disabled.cend() ? *flag : item.disabledInPlist;
    merged.append(item);
  }
  return merged;
}

}  // namespace LaunchItemScanner
