/*
 * Finds drop-in entries that would block a reader, judging them by file type alone. folderNames()
 * gives the folder names for a unit, blockingEntry() looks for each of them in the matching unit
 * folders, and refusal() words the result for the user.
 */
#include "services/BlockingDropIns.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include "services/DefinitionFiles.h"

namespace BlockingDropIns {

QStringList folderNames(const QString& unit) {
  const qsizetype dot = unit.lastIndexOf(QLatin1Char('.'));
  // A name with no dot, or with nothing before it, has no type: the list is empty and nothing is
  // searched.
  if (dot <= 0) return {};
  QStringList names;
  for (const QString& name : DefinitionFiles::dropInNames(unit)) names << name + QStringLiteral(".d");
  names << unit.mid(dot + 1) + QStringLiteral(".d");
  return names;
}

std::optional<QString> blockingEntry(const QString& unit, const QList<LaunchFolder>& folders, LaunchItemKind kind) {
  const QStringList names = folderNames(unit);
  for (const LaunchFolder& folder : folders) {
    if (folder.autostart || folder.kind != kind) continue;
    for (const QString& name : names) {
      const QString dir = folder.path + QLatin1Char('/') + name;
      const QByteArray native = QFile::encodeName(dir);
      DIR* listing = ::opendir(native.constData());
      // A missing or unreadable folder counts as having no blocking entry.
      if (!listing) continue;
      std::optional<QString> found;
      while (const dirent* entry = ::readdir(listing)) {
        const QByteArray file(entry->d_name);
        if (file == "." || file == "..") continue;
        struct stat st {};
        // stat follows a link to what it names; neither opens anything.
        if (::stat((native + '/' + file).constData(), &st) != 0) continue;
        // Folders pass as well as regular files. What remains, such as a FIFO, ends the search.
        if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) continue;
        found = dir + QLatin1Char('/') + QFile::decodeName(file);
        break;
      }
      ::closedir(listing);
      // Returned only here, after the listing is closed, so the early exit leaks no descriptor.
      if (found) return found;
    }
  }
  return std::nullopt;
}

QString refusal(const QString& entry) {
  return QStringLiteral("%1 is not a regular file (a FIFO, socket or device): reading it would stop the service "
                        "manager and systemctl for good, so the unit is not asked about.")
      .arg(entry);
}

}  // namespace BlockingDropIns
