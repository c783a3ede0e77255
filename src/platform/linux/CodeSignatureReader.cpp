#include "platform/CodeSignatureReader.h"

// Linux executables carry no code signature this system can verify. Every read is answered like
// an item the signing service cannot open: unknown, and without an error text, which would
// otherwise raise a critical finding for every process.
namespace CodeSignatureReader {

SignatureInfo read(qint32 pid, const std::optional<QString>& path) {
  Q_UNUSED(pid);
  if (path) return read(*path);
  return SignatureInfo::unknown();
}

SignatureInfo read(const QString& path) {
  Q_UNUSED(path);
  return SignatureInfo::unknown();
}

}  // namespace CodeSignatureReader
