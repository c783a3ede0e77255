#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "models/ProcessEntry.h"
#include "models/SignatureInfo.h"
#include "platform/FileIdentity.h"

// Who signed a running process or an executable on disk, condensed into a SignatureInfo.
// Failures are values, never errors; safe on any thread.
namespace CodeSignatureReader {

// What a code-signing service reports about one piece of code.
struct SigningInformation {
  enum class Status { ok, unsigned_, failed };
  Status status = Status::ok;
  qint32 failureCode = 0;                 // the service's status when failed
  std::optional<QString> failureMessage;  // its message for that status, when it has one
  std::optional<QString> identifier;
  std::optional<QString> teamID;
  std::optional<quint32> flags;
  std::optional<qint64> platformIdentifier;
  QList<std::optional<QString>> certificateSummaries;  // chain order, leaf first
};

// Where the signing information is looked up; tests point these at canned trees.
struct Roots {
  QString packages = QStringLiteral("/var/lib/dpkg");  // the package database
  QString files;  // prefix of the paths the database names ("" = "/")
  QString proc = QStringLiteral("/proc");
  // The root whose apt data says which archives carry the packages; none: a package's file is
  // taken for the distribution's, as dpkg alone cannot tell.
  std::optional<QString> apt = QStringLiteral("/");
};

// Signature of the running code (the image /proc/<pid>/exe holds, judged in the process's own
// root), else of the file at path, else unknown. `image`, when given, receives the identity of the
// image that was read (none when it could not be opened).
SignatureInfo read(qint32 pid, const std::optional<QString>& path);
SignatureInfo read(qint32 pid, const std::optional<QString>& path, const Roots& roots,
                   std::optional<ImageIdentity>* image = nullptr);
// Signature of the file on disk; unknown when it cannot be opened.
SignatureInfo read(const QString& path);
SignatureInfo read(const QString& path, const Roots& roots);
// The same, unknown unless the file the path leads to is still the one found as `expected`: a name
// another account can change may lead elsewhere by the time it is read.
SignatureInfo read(const QString& path, const Roots& roots, const FileIdentity& expected);
// What a process whose running image is no longer the file at its path carries.
SignatureInfo replacedImage();
// What a process whose code was never a file on disk (a memfd, an unlinked memory file) carries.
SignatureInfo memoryImage();
// What a process in another root whose package database cannot be read carries.
SignatureInfo unreadableRoot();
// What a process whose executable link names a file it does not map to execute carries.
SignatureInfo notItsCode();
// What a process in a namespace its own user set up carries where the host vouches for none of its code.
SignatureInfo userMadeNamespace();
// Whether a verdict says no package vouches for the code that runs, though a file of one may be named:
// such code is as unpackaged as a program built here.
bool unvouched(const SignatureInfo& info);
// Condenses what the service reported.
SignatureInfo info(const SigningInformation& information);

}  // namespace CodeSignatureReader
