#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "models/ProcessEntry.h"

// Whether a file manager, which sees the files as this program does, can show `path`: an absolute
// name that something stands at here (a link counts as itself). The names the kernel gives code
// that no folder holds (a memfd, a deleted or replaced image, an anonymous file) stand at nothing.
// Given the image a process runs, the name must lead to that very file: not to a container's file
// of the same name, nor to the file that replaced the running one.
namespace RevealablePath {

bool revealable(const QString& path, const std::optional<ImageIdentity>& image = std::nullopt);
// A name that is not UTF-8, by its bytes.
bool revealable(const QByteArray& nativePath);

}  // namespace RevealablePath
