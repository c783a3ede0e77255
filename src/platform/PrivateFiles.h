#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The user's private files (settings, finding history, chats): folders 0700, files 0600,
// written atomically, and a file that cannot be read is moved aside rather than overwritten.
// Any program of the user can replace these files, so a link, FIFO or device at a file's path
// is never opened through: it counts as unreadable.
namespace PrivateFiles {

// ~/.local/share/Quorvane (the application's data folder).
QString dataDirectory();
// ~/.config/Quorvane (the settings folder).
QString configDirectory();

// Creates the folder and any missing parents at 0700 whatever the umask, and tightens the
// folder itself to 0700 when it is looser.
bool ensureDirectory(const QString& path);

struct Read {
  enum class State { missing, unreadable, ok } state = State::missing;
  QByteArray bytes;
};
// The bytes of the regular file at path; a link, FIFO, device or folder there is unreadable.
// Never blocks on a FIFO.
Read readFile(const QString& path);

// Replaces the file in one step; on failure the old file stays as it was. A link at path is
// replaced by the file itself; its target is never written.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Renames whatever is at path (a link itself, never its target) to "<path>.bad" (or
// "<path>.bad-2", … when taken) and returns the new path, or an empty text when nothing was moved.
QString moveAside(const QString& path);

}  // namespace PrivateFiles
