#pragma once

#include <QString>
#include <sys/types.h>

// The private folder the command-line tools run in. Never a shared folder: a tool's working
// folder is where it may read and write, so another user must not be able to plant or read
// files there.
namespace AskWorkFolder {

struct Result {
  QString path;   // set when the folder is ready
  QString error;  // set otherwise: a sentence for the failure turn
  bool ok() const { return error.isEmpty() && !path.isEmpty(); }
};

// "<runtime>/quorvane/ask" when the runtime folder is a real folder of the user's, else
// "<home>/.cache/Quorvane/ask". Reads nothing but the runtime folder's metadata.
QString location(const QString& runtimeDirectory, const QString& home, uid_t uid);

// Creates the missing folders (0700) and checks the folder before a run: a folder, not a
// link, owned by the user, no access for group or others; every folder created or passed
// below the base must be a real folder of the user's too.
Result prepare(const QString& runtimeDirectory, const QString& home, uid_t uid);

}  // namespace AskWorkFolder
