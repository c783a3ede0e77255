#pragma once

// What the file verdicts and the running-code verdicts of CodeSignatureReader share.

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/CodeSignatureReader.h"
#include "platform/ElfHardening.h"
#include "platform/FileIdentity.h"

class PackageIndex;

namespace CodeSignatureReader::detail {

// A root and mount namespace files are seen through: what a verdict and a checksum hold for.
struct Place {
  quint64 rootDevice = 0, rootInode = 0, mountNamespace = 0;
  bool operator==(const Place&) const = default;
};
inline size_t qHash(const Place& place, size_t seed = 0) {
  return qHashMulti(seed, place.rootDevice, place.rootInode, place.mountNamespace);
}
// This program's own, which a process sharing both sees files as we do.
const Place& ownPlace();

struct Contents {
  std::optional<ElfHardening> elf;
  QByteArray md5;  // hex; empty until hashed, or when the file could not be read to its end
};

// An open regular file's ELF headers, and its MD5 once asked for: the whole file is read only where
// a package recorded a checksum to compare (a program built here is hashed for nothing). Each is
// read once per file identity and place. The descriptor stays the caller's and open while this is used.
class OpenFile {
 public:
  OpenFile(int fd, const struct stat& info, const Place& place);
  const std::optional<ElfHardening>& elf() const { return m_contents.elf; }
  // Empty when the file could not be read to its end.
  const QByteArray& md5();
  int fd() const { return m_fd; }

 private:
  int m_fd;
  Place m_place;
  FileIdentity m_identity;
  Contents m_contents;
  bool m_hashed = false;
};

// A verdict of no signature, for the reason given.
SignatureInfo failed(const QString& reason);

void harden(SignatureInfo& result, const std::optional<ElfHardening>& elf);
// The verdict of the database for a file whose contents were read, by the name the database uses.
SignatureInfo verdict(OpenFile& file, const QString& inside, const PackageIndex& index, const Roots& roots);
// Code that has never been a file in a folder: a memfd, or an unnamed (O_TMPFILE) file of a memory file system.
bool runsFromMemory(int fd, const QString& link);
// A verdict that vouches for the file: a package's, checked.
bool vouches(const SignatureInfo& info);

}  // namespace CodeSignatureReader::detail
