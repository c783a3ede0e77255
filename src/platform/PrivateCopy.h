#pragma once

#include <QString>

// Copies a folder of the user's data into a new private folder, safely: only regular files and
// folders are copied (checked without following links; links, FIFOs, sockets and devices are
// skipped unopened, so nothing can block), files are written 0600 and folders 0700, and the copy
// is built in a hidden sibling of the target that is renamed into place only when complete. A
// failed copy leaves nothing behind, and the source is never changed.
namespace PrivateCopy {

struct Result {
  bool ok = false;
  QString error;     // why it failed
  int files = 0;     // regular files copied
  int skipped = 0;   // entries that were not regular files or folders
};

// What to do when something already stands at the target.
enum class Existing {
  refuse,  // fail without touching anything
  merge,   // a folder: add what it lacks, whole file by whole file, keeping what it holds
};

Result copyFolder(const QString& source, const QString& target, Existing existing = Existing::refuse);

}  // namespace PrivateCopy
