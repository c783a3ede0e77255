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

// A signature read; an entry by path also remembers the file it was read from, so a replaced
// file is read again.
struct CachedSignature {
  SignatureInfo signature;
  std::optional<FileIdentity> identity;
  qint64 readAtMs = 0;  // steady clock
};
// Processes' signatures by the image they run (whatever its path, root or mount namespace: the
// same path in two containers is two images); files' (launch items', processes' whose image
// cannot be read) by path.
struct SignatureCache {
  QHash<ImageIdentity, CachedSignature> byImage;
  QHash<QString, CachedSignature> byPath;
  bool readsImages = false;  // processes with an image are read by it; else every process by path
};

// What a refresh's background task takes from the store when the refresh starts.
struct RefreshBasis {
  QList<ProcessEntry> processes;           // the store's
  SignatureCache signatures;
  quint64 signatureGeneration = 0;         // of that cache
  std::shared_ptr<const PortTable> ports;  // of the last scan
  JobCache jobs;                           // already resolved; empty when the cache restarts
  DefinitionDates dates;
  bool jobsRestart = false;  // the cache is old: what this refresh resolves replaces it
  qint64 jobsAt = 0;         // steady milliseconds of that restart
  // What the store let go of since the last refresh, freed on the background task.
  std::shared_ptr<void> retired;
  // The processes have shrunk to less than half of their peak: once what the store let go of is
  // freed, the memory of that peak goes back to the system.
  bool releaseMemory = false;
};

// What a refresh works out from its scan off the GUI thread, for the store to take as it is.
struct RefreshPrepared {
  quint64 signatureGeneration = 0;  // of the cache the scan's signatures were set from
  std::shared_ptr<const PortTable> ports;
  // Of every distinct executable path listed (absent: not readable); empty without a reader.
  QHash<QString, std::optional<FileIdentity>> identities;
  JobCache jobs;  // the listed processes the basis did not know
  DefinitionDates dates;
  bool jobsRestart = false;
  qint64 jobsAt = 0;
};

namespace RefreshPreparation {

// Sets the scan's signatures from the cache, shares the texts that read as the store's, takes
// the scan's sockets (into the port table) and reads the identities and launch jobs with the
// store's services; safe on any thread when those are.
RefreshPrepared prepare(ScanResult& scan, RefreshBasis basis, const ProcessListServices& services);

// The cached signature of the process's file, or the replaced-image verdict for its pid.
std::optional<SignatureInfo> signatureOf(const ProcessEntry& entry, const SignatureCache& cache,
                                         const QSet<qint32>& replacedExecutables);

// Gives each process the texts of the same process in `last` that read the same, so comparing
// the two lists later finds them equal without reading them and dropping `last` frees no text.
void shareTexts(QList<ProcessEntry>& processes, const QList<ProcessEntry>& last);

// The launch job of one process with its definition's date, read through `dates` (filled).
std::optional<LaunchJobInfo> resolveJob(const ProcessEntry& entry, DefinitionDates& dates,
                                        const ProcessListServices& services);

}  // namespace RefreshPreparation
