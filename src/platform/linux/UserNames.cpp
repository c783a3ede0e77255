/*
 * Maps a user id to its account name, looked up once under a lock and then cached for the life of
 * the process.
 */
#include "platform/UserNames.h"

#include <QHash>
#include <QMutex>

#include <pwd.h>

#include <vector>

namespace UserNames {

QString name(quint32 uid) {
  static QMutex lock;
  static QHash<quint32, QString> cache;
  QMutexLocker locker(&lock);
  if (const auto found = cache.constFind(uid); found != cache.constEnd()) return *found;
  passwd entry{};
  passwd* result = nullptr;
  std::vector<char> buffer(16384);
  QString text;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name)
    text = QString::fromUtf8(result->pw_name);
  // Failed lookups are cached too, so an unknown id 1234 stays "1234".
  if (text.isEmpty()) text = QString::number(uid);
  cache.insert(uid, text);
  return text;
}

}  // namespace UserNames
