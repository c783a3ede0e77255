#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/BundleInfo.h"
#include "models/LaunchOrigin.h"
#include "models/ProcessIdentity.h"
#include "models/ScriptInfo.h"
#include "models/SignatureInfo.h"
#include "models/SocketInfo.h"

// What the inspector shows of one process beyond its list row. Every part that could not be
// read is absent.
struct ProcessDetail {
  qint32 pid = 0;
  QDateTime startTime;  // of the process it was read from; a reused pid is another process
  std::optional<QString> workingDirectory;
  std::optional<QStringList> arguments;  // argv[0] first
  // NAME=value texts. Absent while `arguments` is present means the environment could not be
  // read (another user's process); present and empty means the process has none.
  std::optional<QStringList> environment;
  std::optional<int> threadCount;
  std::optional<double> cpuTime;  // user + system seconds
  std::optional<qint32> nice;
  std::optional<QList<SocketInfo>> sockets;  // every Internet socket
  std::optional<QStringList> openFiles;      // paths among the first 500 descriptors
  int openFileCount = 0;                     // every descriptor; 0 when the table is unreadable
  SignatureInfo signature;
  // What an interpreter runs (its script and the script's verdict, or inline code); none for other images.
  std::optional<ScriptInfo> script;
  LaunchOrigin launchOrigin;
  std::optional<BundleInfo> bundle;

  ProcessIdentity identity() const { return {pid, startTime}; }

  bool operator==(const ProcessDetail&) const = default;
};
