#include "platform/UserNamespace.h"

#include <QByteArray>

#include <errno.h>
#include <fcntl.h>
#include <linux/nsfs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/KernelRoot.h"

namespace UserNamespace {

namespace {

// The kernel's fixed inode of the initial user namespace, for when neither pid 1's nor our own
// can stand for it.
constexpr quint64 kInitialUserInode = 0xEFFFFFFDU;

quint64 initialUserNamespace() {
  static const quint64 inode = [] {
    struct stat info{};
    if (::stat("/proc/1/ns/user", &info) == 0) return quint64(info.st_ino);
    // Ours is the initial one when it maps every id to itself.
    const auto map = KernelRoot::readFile("/proc/self/uid_map", 4096);
    if (map && map->simplified() == "0 0 4294967295" && ::stat("/proc/self/ns/user", &info) == 0)
      return quint64(info.st_ino);
    return kInitialUserInode;
  }();
  return inode;
}

}  // namespace

bool userMade(int folderFd) {
  const quint64 initial = initialUserNamespace();
  struct stat user{};
  if (::fstatat(folderFd, "ns/user", &user, 0) != 0) return false;
  if (quint64(user.st_ino) != initial) return true;
  const int mounts = ::openat(folderFd, "ns/mnt", O_RDONLY | O_CLOEXEC);
  if (mounts < 0) return false;
  const int owner = ::ioctl(mounts, NS_GET_USERNS);
  ::close(mounts);
  // Not allowed to ask: the owner is outside our own namespace, so not the initial one.
  if (owner < 0) return errno == EPERM;
  struct stat owning{};
  const bool made = ::fstat(owner, &owning) == 0 && quint64(owning.st_ino) != initial;
  ::close(owner);
  return made;
}

}  // namespace UserNamespace
