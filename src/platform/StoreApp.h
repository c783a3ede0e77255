#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "models/SignatureInfo.h"

// Apps that a store delivers with their own files: a Flatpak (its sandbox's root holds
// /.flatpak-info) or a Snap (it runs from /snap/<name>/<revision>/). Only regular files inside the
// process's root are read: never a FIFO or device, never through a link that leads out of it.
namespace StoreApp {

// A file under a root, as the reader found it.
struct RootedFile {
  bool regular = false;            // a regular file is there
  std::optional<QByteArray> text;  // its contents; absent when it is larger than the limit or unreadable
};

// `relative` (no leading "/") under the root open at rootFd, links resolved inside that root.
RootedFile readInRoot(int rootFd, const QByteArray& relative, qsizetype limit);

// The verdict for code at `inside` (its path as the process sees it) under the root open at
// rootFd; absent when it is no store's app. Hardening is the caller's to add.
std::optional<SignatureInfo> read(int rootFd, const QString& inside);
// The same under a root folder (a fixture of a sandbox's root).
std::optional<SignatureInfo> read(const QString& root, const QString& inside);

}  // namespace StoreApp
