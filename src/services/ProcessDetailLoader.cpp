/*
 * Gathers the details of one process from the proc tree and the readers built on it. The full load
 * runs the steps in turn, and a read that fails leaves its own part unset without stopping the
 * later ones. The shorter overloads supply the default root and the shared resolver. Pid 0 is
 * accepted, but most reads are skipped for it.
 */
#include "services/ProcessDetailLoader.h"

#include "platform/CodeSignatureReader.h"
#include "services/ProcessScripts.h"
#include "platform/LibProc.h"
#include "platform/SocketReader.h"
#include "services/AppResolver.h"

namespace ProcessDetailLoader {

namespace {

constexpr qint64 kMaxCgroupBytes = 64 << 10;

// Zero-terminated strings; a missing final terminator still ends the last one.
QStringList splitStrings(const QByteArray& data) {
  // Empty strings in the middle are kept: "a\0\0b" gives a, an empty string and b. "a\0" gives
  // only a, because start then equals the size and the loop ends.
  QStringList strings;
  qsizetype start = 0;
  while (start < data.size()) {
    qsizetype end = data.indexOf('\0', start);
    if (end < 0) end = data.size();
    strings.append(QString::fromUtf8(QByteArrayView(data).sliced(start, end - start)));
    start = end + 1;
  }
  return strings;
}

}  // namespace

std::optional<CommandLine> arguments(qint32 pid, const KernelRoot& root) {
  if (pid <= 0) return std::nullopt;
  const QByteArray dir = QByteArray::number(pid);
  const auto cmdline = root.readProc(dir + "/cmdline");
  if (!cmdline || cmdline->isEmpty()) return std::nullopt;

  CommandLine result;
  result.arguments = splitStrings(*cmdline);
  if (const auto environ = root.readProc(dir + "/environ")) {
    QStringList environment;
    for (const QString& entry : splitStrings(*environ)) {
      // The first empty string ends the list, so nothing after a double terminator is taken for a
      // variable. Arguments are not cut this way, since an empty argument is valid.
      if (entry.isEmpty()) break;
      environment.append(entry);
    }
    result.environment = environment;
  }
  return result;
}

LaunchOrigin launchOrigin(const ProcessEntry& entry, const std::optional<QString>& parentName) {
  return launchOrigin(entry, parentName, LaunchOriginResolver::shared());
}

LaunchOrigin launchOrigin(const ProcessEntry& entry, const std::optional<QString>& parentName,
                          LaunchOriginResolver& resolver) {
  if (entry.pid <= 1 || entry.ppid == 0) return LaunchOrigin::kernel();
  // Started by a service manager: pid 1, or the user's own manager (also named systemd).
  if (entry.ppid == 1 || parentName == QLatin1String("systemd")) {
    // Without a control group nothing more can be told than that a manager started it. A group
    // that matches a job names the job; for any other, the flag says whether it is an app's scope.
    const auto group = resolver.controlGroup(entry.pid);
    if (!group) return LaunchOrigin::launchd(false);
    if (const auto job = resolver.job(*group)) return LaunchOrigin::launchdJob(job->label, job->plistPath);
    return LaunchOrigin::launchd(group->kind == LaunchOriginResolver::ControlGroup::Kind::appScope);
  }
  // Reached only after the manager's case, or a service of the user's own manager would be shown
  // as a plain child of systemd.
  if (parentName) return LaunchOrigin::parent(*parentName, entry.ppid);
  return LaunchOrigin::unknown();
}

std::optional<BundleInfo> bundleInfo(const ProcessEntry& entry, const KernelRoot& root, AppResolver& apps) {
  std::optional<QString> group;
  if (entry.pid > 0)
    if (const auto bytes = KernelRoot::readFile(root.procPath(QByteArray::number(entry.pid) + "/cgroup"), kMaxCgroupBytes))
      group = QString::fromUtf8(*bytes);
  // The group may be absent here, when the pid is 0 or the file could not be read; the
  // executable's path is then all there is to go by.
  const std::optional<AppRef> app = apps.of(group, entry.path);
  if (!app) return std::nullopt;
  BundleInfo bundle;
  bundle.name = app->title;
  // The key is a kind, a colon and a value. "app:org.example.Editor" gives the identifier
  // org.example.Editor, whose desktop entry supplies the path. For another kind, what follows the
  // first colon is the path and the identifier stays unset.
  if (app->key.startsWith(QLatin1String("app:"))) {
    const QString id = app->key.mid(4);
    bundle.identifier = id;
    bundle.path = apps.entryFile(id);
  } else {
    bundle.path = app->key.mid(app->key.indexOf(QLatin1Char(':')) + 1);
  }
  return bundle;
}

ProcessDetail load(const ProcessEntry& entry, const std::optional<QString>& parentName) {
  return load(entry, parentName, KernelRoot{}, LaunchOriginResolver::shared());
}

ProcessDetail load(const ProcessEntry& entry, const std::optional<QString>& parentName, const KernelRoot& root,
                   LaunchOriginResolver& resolver) {
  const qint32 pid = entry.pid;
  ProcessDetail detail;
  detail.pid = pid;

  if (pid > 0) {
    if (const auto stat = LibProc::stat(pid, root)) {
      detail.threadCount = stat->threads;
      // User and system ticks are added before scaling: 200 and 50 ticks at 0.01 seconds each give
      // 2.5 seconds.
      detail.cpuTime = double(stat->utime + stat->stime) * LibProc::machTimeToSeconds();
      detail.nice = stat->nice;
    }
  }

  if (auto commandLine = arguments(pid, root)) {
    detail.arguments = std::move(commandLine->arguments);
    detail.environment = std::move(commandLine->environment);
  }

  if (pid != 0) {
    // When the descriptors cannot be listed, the count, the paths and the sockets all stay unset,
    // which differs from a count of zero and empty lists.
    if (const auto fds = LibProc::fileDescriptors(pid, root)) {
      // Pipes, sockets and other kernel objects count as descriptors but have no path.
      detail.openFileCount = int(fds->size());
      QStringList paths;
      bool hasSocket = false;
      // The loop runs on after the path limit is reached, because a socket may come later in the
      // list and hasSocket decides whether the socket table is read at all.
      for (qsizetype i = 0; i < fds->size(); ++i) {
        const FdInfo& fd = fds->at(i);
        if (fd.kind == FdKind::socket) hasSocket = true;
        // The first paths, not the paths among the first descriptors: a pipe must not cost one.
        if (paths.size() >= kMaxOpenFilePaths || fd.kind != FdKind::vnode) continue;
        // A path that cannot be resolved is left out and takes no place in the limit.
        if (auto path = LibProc::vnodePath(pid, fd.fd, root)) paths.append(std::move(*path));
      }
      detail.openFiles = paths;
      // Zero-port sockets are kept here, unlike in the scan.
      detail.sockets = hasSocket ? SocketReader::sockets(pid, *fds, SocketReader::table(root)) : QList<SocketInfo>{};
    }
    detail.workingDirectory = LibProc::workingDirectory(pid, root);
  }

  // The image as the tree being read has it: a canned tree's pid may be a live process's too.
  CodeSignatureReader::Roots roots;
  roots.proc = root.proc;
  detail.signature = pid == 0 ? SignatureInfo::unknown() : CodeSignatureReader::read(pid, entry.path, roots);
  if (pid > 0)
    if (const ScriptRef script = ProcessScripts(root).read(entry)) detail.script = *script;
  // The origin is read through the resolver and not through root, so a caller that passes a root
  // of its own must pass a resolver that reads the same tree.
  detail.launchOrigin = launchOrigin(entry, parentName, resolver);
  detail.bundle = bundleInfo(entry, root, AppResolver::shared());
  return detail;
}

}  // namespace ProcessDetailLoader
