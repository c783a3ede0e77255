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

// Whose a folder is: the application's own (its data, settings and work folders) or one it
// shares with the desktop and other programs (~/.config/autostart).
enum class Folder { own, shared };

// Creates the folder and any missing parents at 0700 whatever the umask; a folder that exists
// keeps the mode its owner gave it. A link at the folder's place is followed only to a folder
// of this account's (the user's own layout, such as a linked dotfiles folder), and is never
// replaced; false when a file or another's folder stands there. Parents that exist are followed.
bool ensureDirectory(const QString& path, Folder folder = Folder::own);
// Whether files can be written into the folder: it exists, its owner left it writable, and this
// account may write there.
bool isWritableFolder(const QString& path);

// Far above any real settings or history file; a larger one is not read at all.
inline constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;

struct Read {
  enum class State { missing, unreadable, ok } state = State::missing;
  QByteArray bytes;
  bool tooLarge = false;  // unreadable because it is larger than the limit
};
// The bytes of the regular file at path; a link, FIFO, device or folder there is unreadable,
// and so is a file larger than maxBytes. Never blocks on a FIFO.
Read readFile(const QString& path, qint64 maxBytes = kMaxFileBytes);

// Replaces the file in one step; on failure the old file stays as it was, with the reason in
// *error and its errno in *errorNumber. Nothing is written into a folder that is not writable (see
// isWritableFolder). A link at path is replaced by the file itself; its target is never written.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                     Folder folder = Folder::own, int* errorNumber = nullptr);

// Renames whatever is at path (a link itself, never its target) to "<path>.bad" (or
// "<path>.bad-2", … when taken) and returns the new path, or an empty text when nothing was moved.
QString moveAside(const QString& path);

}  // namespace PrivateFiles
