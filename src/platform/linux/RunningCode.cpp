// The verdict on a running process: the code it maps to execute, judged where its evidence is out
// of its own user's reach.
#include <QFile>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <climits>

#include "platform/CodeSignatureReader.h"
#include "platform/LibProc.h"
#include "platform/PackageIndex.h"
#include "platform/ProcessMaps.h"
#include "platform/StoreApp.h"
#include "platform/UserNamespace.h"
#include "platform/linux/FileVerdict.h"
#include "platform/linux/OwnedFd.h"

namespace CodeSignatureReader {

using namespace detail;

namespace {

using Fd = OwnedFd;

SharedValue<RunningCodeNotes> notes(const std::optional<QString>& image, const std::optional<QString>& loader,
                                    const QStringList& foreign) {
  if (!image && !loader && foreign.isEmpty()) return {};
  return SharedValue<RunningCodeNotes>(RunningCodeNotes{image, loader, foreign});
}

// Whether an open file is the one a maps line names. The maps give the file system's device,
// which btrfs alone shows otherwise than stat does (a device per subvolume).
bool isMapped(int fd, const struct stat& info, const ProcessMaps::CodeFile& file) {
  if (quint64(info.st_ino) != file.inode) return false;
  if (quint64(info.st_dev) == file.device) return true;
  struct statfs fs{};
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC;
}

// The mapped file itself, by its name from our root or else from the process's; none when neither
// name leads to it any more.
Fd openMapped(int rootFd, const ProcessMaps::CodeFile& file, struct stat& info, int* base = nullptr) {
  const QByteArray name = QFile::encodeName(file.path);
  for (const int at : {AT_FDCWD, rootFd}) {
    if (at == rootFd && rootFd < 0) continue;
    const QByteArray path = at == AT_FDCWD ? name : name.sliced(1);
    if (path.isEmpty()) continue;
    // The name is the process's user's to choose: only the mapped regular file itself is opened for
    // reading, never a device or FIFO put at that name.
    const Fd handle(::openat(at, path.constData(), O_PATH | O_CLOEXEC));
    if (handle.get() < 0 || ::fstat(handle.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !isMapped(handle.get(), info, file))
      continue;
    Fd fd(::open(QByteArray("/proc/self/fd/" + QByteArray::number(handle.get())).constData(),
                 O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() >= 0) {
      if (base) *base = at;
      return fd;
    }
  }
  return Fd();
}

bool temporaryPlace(const QString& path) {
  for (const char* prefix : {"/tmp/", "/var/tmp/", "/dev/shm/", "/run/user/", "/memfd:", "/home/", "/root/"})
    if (path.startsWith(QLatin1String(prefix))) return true;
  return false;
}

// Code its user could have put there: a file not root's, or writable by others, or in a folder
// that is (the folder as seen from where the file was found); a file no name leads to any more
// counts when it was in a temporary or home folder.
bool userReachable(const Fd& fd, const struct stat& info, const ProcessMaps::CodeFile& file, int base) {
  const QString& path = file.path;
  // Out of reach by either name (another mount namespace's): only a removed file's place speaks.
  if (fd.get() < 0) return file.deleted && temporaryPlace(path);
  if (info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH))) return true;
  QByteArray parent = QFile::encodeName(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
  if (base != AT_FDCWD) parent = parent.size() > 1 ? parent.sliced(1) : QByteArray(".");
  struct stat folder{};
  if (::fstatat(base, parent.constData(), &folder, 0) != 0) return false;
  return folder.st_uid != 0 || (folder.st_mode & S_IWOTH);
}

// The file the host's own root holds at `name` is the very file open as `fd`.
bool hostHolds(const QString& name, const struct stat& running) {
  struct stat host{};
  return ::stat(QFile::encodeName(name).constData(), &host) == 0 && host.st_dev == running.st_dev &&
         host.st_ino == running.st_ino;
}

// A Flatpak's code is a file of a root-owned installation on the host, whatever its sandbox says.
bool flatpakOnHost(int rootFd, const QString& inside, const struct stat& running) {
  const StoreApp::RootedFile info = StoreApp::readInRoot(rootFd, ".flatpak-info", 256 * 1024);
  if (!info.text) return false;
  for (const QByteArray& raw : info.text->split('\n')) {
    const QByteArray line = raw.trimmed();
    for (const QByteArrayView key : {QByteArrayView("app-path="), QByteArrayView("runtime-path=")}) {
      if (!line.startsWith(key)) continue;
      const QString base = QString::fromUtf8(line.sliced(key.size()));
      if (!base.startsWith(QLatin1String("/var/lib/flatpak/")) || base.contains(QLatin1String("/../"))) continue;
      const QString mount = key.startsWith("app") ? QStringLiteral("/app/") : QStringLiteral("/usr/");
      if (!inside.startsWith(mount)) continue;
      struct stat top{};
      if (::stat("/var/lib/flatpak", &top) != 0 || top.st_uid != 0) return false;
      if (hostHolds(base + QLatin1Char('/') + inside.sliced(mount.size()), running)) return true;
    }
  }
  return false;
}

}  // namespace

SignatureInfo read(qint32 pid, const std::optional<QString>& path) { return read(pid, path, Roots{}); }

SignatureInfo read(qint32 pid, const std::optional<QString>& path, const Roots& roots,
                   std::optional<ImageIdentity>* image) {
  if (image) image->reset();
  const KernelRoot kernel{roots.proc, QString(), roots.proc == QLatin1String("/proc")};
  const auto fallback = [&] { return path ? read(*path, roots) : SignatureInfo::unknown(); };
  if (pid <= 0) return fallback();

  // The image itself, whatever mount namespace or root the process sees it through.
  const QByteArray base = kernel.procPath(QByteArray::number(pid));
  const Fd folder(::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return fallback();
  const Fd exe(::openat(folder.get(), "exe", O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat running{}, rootInfo{}, mounts{};
  if (exe.get() < 0 || ::fstat(exe.get(), &running) != 0) return fallback();
  if (!S_ISREG(running.st_mode)) return SignatureInfo::unknown();
  // The link's text may be too long to read; the mappings name the file then.
  const auto link = LibProc::executablePath(pid, kernel);
  const Fd rootFd(::openat(folder.get(), "root", O_PATH | O_DIRECTORY | O_CLOEXEC));
  const bool rootKnown = rootFd.get() >= 0 && ::fstat(rootFd.get(), &rootInfo) == 0;
  const bool mountsKnown = ::fstatat(folder.get(), "ns/mnt", &mounts, 0) == 0;
  auto maps = ProcessMaps::read(folder.get());
  // Between an exec naming its file and mapping it, the new memory holds no code file at all; that
  // lasts microseconds, so a short look again tells it from code that lives in anonymous memory.
  for (int again = 0; again < 5 && maps && maps->isEmpty(); ++again) {
    const struct timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
    maps = ProcessMaps::read(folder.get());
  }
  ImageIdentity identity{quint64(running.st_dev), quint64(running.st_ino), rootKnown ? quint64(rootInfo.st_dev) : 0,
                         rootKnown ? quint64(rootInfo.st_ino) : 0, mountsKnown ? quint64(mounts.st_ino) : 0,
                         maps ? ProcessMaps::fingerprint(*maps) : ProcessMaps::kUnreadable};
  if (image) *image = identity;
  if (link && link->deleted) return runsFromMemory(exe.get(), link->path) ? memoryImage() : replacedImage();

  // What runs: the exe link counts only where its file is mapped to execute; a program started
  // through the dynamic loader is the file the loader mapped.
  int judged = exe.get();
  struct stat judgedInfo = running;
  std::optional<QString> name = link ? std::optional<QString>(link->path) : std::nullopt;
  std::optional<QString> loader, shown;
  Fd program;
  QStringList foreign;
  if (maps) {
    qsizetype exeAt = -1;
    for (qsizetype i = 0; i < maps->size() && exeAt < 0; ++i)
      if (isMapped(exe.get(), running, maps->at(i))) exeAt = i;
    if (exeAt < 0) return notItsCode();
    if (!name) shown = name = maps->at(exeAt).path;
    qsizetype programAt = exeAt;
    if (ProcessMaps::isLoaderName(maps->at(exeAt).path)) {
      // The loader maps the program first, just below itself; libraries come below that.
      for (qsizetype i = 0; i < maps->size(); ++i)
        if (i != exeAt && !ProcessMaps::isLoaderName(maps->at(i).path) && maps->at(i).start < maps->at(exeAt).start &&
            (programAt == exeAt || maps->at(i).start > maps->at(programAt).start))
          programAt = i;
      if (programAt != exeAt) {
        loader = name;
        shown = name = maps->at(programAt).path;
        program = openMapped(rootFd.get(), maps->at(programAt), judgedInfo);
        if (program.get() < 0) {
          SignatureInfo info = failed(QStringLiteral("The program the loader runs cannot be opened."));
          info.code = notes(shown, loader, {});
          return info;
        }
        judged = program.get();
      }
    }
    for (qsizetype i = 0; i < maps->size(); ++i) {
      if (i == exeAt || i == programAt) continue;
      const ProcessMaps::CodeFile& file = maps->at(i);
      struct stat info{};
      int base = AT_FDCWD;
      const Fd fd = openMapped(rootFd.get(), file, info, &base);
      if (userReachable(fd, info, file, base)) foreign.append(file.path);
    }
  }
  const auto finish = [&](SignatureInfo info) {
    info.code = notes(shown, loader, foreign);
    if (!foreign.isEmpty() && vouches(info)) {
      info.kind = SigningKind::unknown;
      info.isPlatformBinary = false;
      info.error = QStringLiteral("It also runs code no package installed: %1").arg(foreign.join(QStringLiteral(", ")));
    }
    return info;
  };
  if (!name) return finish(SignatureInfo::unknown());

  OpenFile file(judged, judgedInfo, Place{identity.rootDevice, identity.rootInode, identity.mountNamespace});
  if (UserNamespace::userMade(folder.get())) {
    // Everything it shows is its user's choice; only the host's own files speak for it.
    if (hostHolds(*name, judgedInfo)) {
      const auto index = PackageIndex::shared(roots.packages);
      if (index && !index->isEmpty()) {
        OpenFile host(judged, judgedInfo, ownPlace());
        SignatureInfo info = verdict(host, *name, *index, roots);
        if (vouches(info)) return finish(info);
      }
    }
    if (rootKnown && loader == std::nullopt)
      if (auto app = StoreApp::read(rootFd.get(), *name); app && app->store == QLatin1String("Flatpak"))
        if (flatpakOnHost(rootFd.get(), *name, judgedInfo)) {
          harden(*app, file.elf());
          return finish(*app);
        }
    SignatureInfo info = userMadeNamespace();
    harden(info, file.elf());
    return finish(info);
  }

  const Place place{identity.rootDevice, identity.rootInode, identity.mountNamespace};
  const bool ownRoot = rootKnown && place.rootDevice == ownPlace().rootDevice &&
                       place.rootInode == ownPlace().rootInode &&
                       (!mountsKnown || !ownPlace().mountNamespace || place.mountNamespace == ownPlace().mountNamespace);

  // The name is the image's from our root; a chroot's own name for it lacks the chroot's folder.
  QString inside = *name;
  if (!ownRoot) {
    std::array<char, PATH_MAX> target;
    const ssize_t n = ::readlinkat(folder.get(), "root", target.data(), target.size());
    const QString prefix = n > 0 ? QFile::decodeName(QByteArray(target.data(), n)) : QString();
    if (prefix.size() > 1 && inside.startsWith(prefix + QLatin1Char('/'))) inside = inside.sliced(prefix.size());
  }
  // The file at that name, as the process sees it, must still be the running image.
  struct stat named{};
  if (rootKnown && inside.size() > 1 &&
      ::fstatat(rootFd.get(), QFile::encodeName(inside.sliced(1)).constData(), &named, 0) == 0 &&
      (judgedInfo.st_dev != named.st_dev || judgedInfo.st_ino != named.st_ino))
    return finish(replacedImage());

  if (!ownRoot || inside.startsWith(QLatin1String("/snap/"))) {
    if (rootKnown)
      if (auto app = StoreApp::read(rootFd.get(), inside)) {
        harden(*app, file.elf());
        return finish(*app);
      }
  }
  if (ownRoot) {
    const auto index = PackageIndex::shared(roots.packages);
    if (!index || index->isEmpty()) return finish(SignatureInfo::unknown());
    return finish(verdict(file, inside, *index, roots));
  }

  // A root set up by root: its own package database and apt data, never ours; where it shows our
  // very database (a service's private mounts), ours read through our own root.
  const QString theirs = QFile::decodeName(base) + QStringLiteral("/root");
  if (rootKnown && PackageIndex::sameFiles(theirs + QStringLiteral("/var/lib/dpkg"), roots.packages)) {
    const auto index = PackageIndex::shared(roots.packages);
    if (index && !index->isEmpty()) return finish(verdict(file, inside, *index, roots));
  }
  const auto index = rootKnown ? PackageIndex::shared(theirs + QStringLiteral("/var/lib/dpkg")) : nullptr;
  if (!index || index->isEmpty()) return finish(unreadableRoot());
  Roots own = roots;
  own.packages = theirs + QStringLiteral("/var/lib/dpkg");
  own.files = theirs;
  own.apt = theirs;
  return finish(verdict(file, inside, *index, own));
}

}  // namespace CodeSignatureReader
