#pragma once

#include <QString>

class UserDefaults;

// Where a save dialog opens: the folder last saved into while it still is a folder, else the
// user's Documents folder when it exists, else home.
namespace SaveFolder {

constexpr const char* kKey = "LastSaveFolder";

QString start(const QString& last, const QString& documents, const QString& home);
// From the stored last folder and the user's standard folders.
QString start(const UserDefaults& defaults);
// Stores the folder of a file just chosen for saving.
void remember(UserDefaults& defaults, const QString& savedFile);

}  // namespace SaveFolder
