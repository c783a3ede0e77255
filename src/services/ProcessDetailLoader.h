#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "models/BundleInfo.h"
#include "models/LaunchOrigin.h"
#include "models/ProcessDetail.h"
#include "models/ProcessEntry.h"
#include "platform/KernelRoot.h"
#include "services/AppResolver.h"
#include "services/LaunchOriginResolver.h"

// Everything the inspector shows of one process beyond the scan. Never fails: each part that
// cannot be read is absent. Runs on a background task.
namespace ProcessDetailLoader {

// At most this many descriptor paths are resolved per load; the count stays exact.
inline constexpr int kMaxOpenFilePaths = 500;

struct CommandLine {
  QStringList arguments;  // argv[0] first
  // Readable only for the same user or root: absent here while the arguments are present
  // means "not readable", which is different from an empty environment.
  std::optional<QStringList> environment;

  bool operator==(const CommandLine&) const = default;
};

ProcessDetail load(const ProcessEntry& entry, const std::optional<QString>& parentName);
ProcessDetail load(const ProcessEntry& entry, const std::optional<QString>& parentName, const KernelRoot& root,
                   LaunchOriginResolver& resolver);

// Absent when the command line cannot be read or is empty (a kernel thread, a zombie).
std::optional<CommandLine> arguments(qint32 pid, const KernelRoot& root = {});

LaunchOrigin launchOrigin(const ProcessEntry& entry, const std::optional<QString>& parentName);
LaunchOrigin launchOrigin(const ProcessEntry& entry, const std::optional<QString>& parentName,
                          LaunchOriginResolver& resolver);

// The application a process belongs to: the desktop's app its control group names (the id, its
// desktop entry's Name and file), else the application folder its executable lies in.
std::optional<BundleInfo> bundleInfo(const ProcessEntry& entry, const KernelRoot& root, AppResolver& apps);

}  // namespace ProcessDetailLoader
