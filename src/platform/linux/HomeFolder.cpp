/*
 * Takes the home folder from the account database by real uid, so HOME counts only when that gives
 * no absolute path.
 */
#include "platform/HomeFolder.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString realHomeDirectory() {
  passwd entry{};
  passwd* result = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
      result->pw_dir[0] == '/')
    return QFile::decodeName(result->pw_dir);
  return QDir::homePath();
}
