#pragma once

#include <QByteArray>
#include <QString>

// The user's private files (settings, finding history, chats): folders 0700, files 0600,
// written atomically, and a file that cannot be read is moved aside rather than overwritten.
namespace PrivateFiles {

// ~/.local/share/Quorvane (the application's data folder).
QString dataDirectory();
// ~/.config/Quorvane (the settings folder).
QString configDirectory();

// Creates the folder (and its parents) and makes it private to the user.
bool ensureDirectory(const QString& path);

// Replaces the file in one step; on failure the old file stays as it was.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Renames an unreadable file to "<path>.bad" (or "<path>.bad-2", … when taken) and
// returns the new path, or an empty text when nothing was moved.
QString moveAside(const QString& path);

}  // namespace PrivateFiles
