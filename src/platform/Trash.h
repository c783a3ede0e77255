#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The user's freedesktop Trash ($XDG_DATA_HOME/Trash, by default $HOME/.local/share/Trash:
// files/ and info/*.trashinfo). Every function takes that Trash folder (trash).
// Everything here runs as the user; nothing is written with more rights than the user has.
namespace Trash {

// Device, inode and mode: a freed inode number can come back at once for a link swapped in,
// so the file type is part of what must match.
struct FileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  quint32 mode = 0;  // type and permission bits
  // As `stat -c %d:%i:%f` prints it: decimal device and inode, hexadecimal mode.
  QString text() const {
    return QString::number(device) + QLatin1Char(':') + QString::number(inode) + QLatin1Char(':') +
           QString::number(mode, 16);
  }
  bool operator==(const FileIdentity&) const = default;
};

struct Entry {
  QString filePath;  // in files/
  QString infoPath;  // in info/
};

// The user's Trash folder as the freedesktop Trash specification places it: $XDG_DATA_HOME/Trash
// when that is an absolute path, else $HOME/.local/share/Trash (the environment's home, not the
// password database's).
QString userTrash();

QString filesDirectory(const QString& trash);
QString infoDirectory(const QString& trash);

// The n-th name tried for a file: the name itself, then "stem 2.ext", "stem 3.ext", …
// (a name without an extension gets only the blank and the counter).
QString candidateName(const QString& name, int attempt);

// Moves the file, link or folder at path into the Trash under the first free name; across file
// systems a copy is placed first (a folder's whole tree of files and links) and the original
// deleted after.
std::optional<Entry> moveToTrash(const QString& path, const QString& trash, QString* error);
// The same for a path given as its bytes (a file name need not be valid UTF-8).
std::optional<Entry> moveToTrash(const QByteArray& nativePath, const QString& trash, QString* error);

// Puts a copy of the regular file (or link) at path into the Trash and leaves the original;
// original receives the identity of what was copied, so a later removal can check it.
std::optional<Entry> copyToTrash(const QString& path, const QString& trash, FileIdentity* original, QString* error);
std::optional<Entry> copyToTrash(const QByteArray& nativePath, const QString& trash, FileIdentity* original,
                                 QString* error);

// Takes an entry back out of the Trash (both files, a folder with its tree).
void discard(const Entry& entry);

}  // namespace Trash
