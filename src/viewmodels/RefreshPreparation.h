#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/LaunchJobInfo.h"
#include "models/ProcessEntry.h"
#include "models/ProcessIdentity.h"
#include "platform/FileIdentity.h"
#include "viewmodels/PortTable.h"
#include "viewmodels/ProcessListServices.h"

// The launch job of each process seen (absent: none), and the modification dates of the
// definition files they name.
using JobCache = QHash<ProcessIdentity, std::optional<LaunchJobInfo>>;
using DefinitionDates = QHash<QString, std::optional<QDateTime>>;

// What a refresh's background task takes from the store when the refresh starts.
struct RefreshBasis {
  std::shared_ptr<const PortTable> ports;  // of the last scan
  JobCache jobs;                           // already resolved; empty when the cache restarts
  DefinitionDates dates;
  bool jobsRestart = false;  // the cache is old: what this refresh resolves replaces it
  qint64 jobsAt = 0;         // steady milliseconds of that restart
  // What the store let go of since the last refresh, freed on the background task.
  std::shared_ptr<void> retired;
};

// What a refresh works out from its scan off the GUI thread, for the store to take as it is.
struct RefreshPrepared {
  std::shared_ptr<const PortTable> ports;
  // Of every distinct executable path listed (absent: not readable); empty without a reader.
  QHash<QString, std::optional<FileIdentity>> identities;
  JobCache jobs;  // the listed processes the basis did not know
  DefinitionDates dates;
  bool jobsRestart = false;
  qint64 jobsAt = 0;
};

namespace RefreshPreparation {

// Takes the scan's sockets (into the port table) and reads the identities and launch jobs with
// the store's services; safe on any thread when those are.
RefreshPrepared prepare(ScanResult& scan, RefreshBasis basis, const ProcessListServices& services);

// The launch job of one process with its definition's date, read through `dates` (filled).
std::optional<LaunchJobInfo> resolveJob(const ProcessEntry& entry, DefinitionDates& dates,
                                        const ProcessListServices& services);

}  // namespace RefreshPreparation
