// Confirmed actions on processes, the relaunch as root and the inspector's detail load.
#include "viewmodels/ProcessListViewModel.h"

#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/Guarded.h"
#include "viewmodels/BackgroundPools.h"

// Signals processes, restarts the program with root access and loads the inspector's detail for
// the selection. A signal takes two steps: requestKill looks the PID up and stores a pending
// KillRequest, and confirmKill clears it and sends the signal. The relaunch and the detail load
// run on thread pools and hand their results back on the application's thread. Loads are numbered
// by m_detailGeneration, so a late result can be told from the current one.
void ProcessListViewModel::requestKill(qint32 pid, bool force) {
  const auto it = m_byPid.constFind(pid);
  if (it == m_byPid.cend()) return;
  if (pid < 2 || pid == m_myPID) {
    setErrorMessage(QStringLiteral("Quorvane refuses to signal %1 (PID %2).").arg(it->name, QString::number(pid)), {it->name});
    return;
  }
  setPendingKill(KillRequest{QUuid::createUuid(), pid, it->name, force, it->startTime});
}

void ProcessListViewModel::requestKill(const ProcessIdentity& process, bool force) {
  if (listed(process)) requestKill(process.pid, force);
}

void ProcessListViewModel::confirmKill(const KillRequest& request) {
  setPendingKill(std::nullopt);
  // The limits are checked again because the request is passed in by the caller: PID 1 is init,
  // and to POSIX kill 0 and most negative values mean process groups.
  if (request.pid < 2 || request.pid == m_myPID) return;
  // The start time from the request goes along with the PID, since the system can give that number
  // to another process while the confirmation is open. A result of 0 is success; anything else is
  // read as an errno value.
  const int error = m_services.sendSignal(request.pid, request.force ? SIGKILL : SIGTERM, request.startTime);
  if (error != 0) {
    QString text = QStringLiteral("Could not %1 %2 (PID %3): %4.")
                       .arg(request.force ? QStringLiteral("force quit") : QStringLiteral("terminate"), request.name,
                            QString::number(request.pid), QString::fromLocal8Bit(std::strerror(error)));
    if (error == EPERM) text += QStringLiteral(" The process belongs to another user; root privileges are required.");
    setErrorMessage(text, {request.name});
    return;
  }
  scheduleAfter(m_services.actionDelayMs, [this] { refresh(); });
}

void ProcessListViewModel::scheduleAfter(int ms, std::function<void()> work) {
  QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(work));
}

void ProcessListViewModel::confirmElevation() {
  auto relaunch = m_services.relaunchAsRoot;
  // The prompt runs off the GUI thread so the window keeps drawing while it is up.
  QtConcurrent::run(privilegedPool(), [relaunch] { return relaunch(); })
      .then(QCoreApplication::instance(), guarded(this, [this](const ElevationResult& result) {
        switch (result.kind) {
          case ElevationResult::Kind::launched:
            if (m_services.terminateApplication) m_services.terminateApplication();
            break;
          case ElevationResult::Kind::cancelled:
            break;
          case ElevationResult::Kind::failed:
            setErrorMessage(QStringLiteral("Could not relaunch with root access: ") + result.message, {result.message});
            break;
        }
      }));
}

void ProcessListViewModel::loadDetail(bool clearing) {
  const quint64 generation = ++m_detailGeneration;  // cancels the load in flight
  if (clearing) setDetail(std::nullopt);
  const std::optional<ProcessEntry> selected = selectedEntry();
  // With nothing selected the loading flag is dropped here: the increment above has already
  // outdated any earlier load, so that load will not clear it.
  if (!selected) {
    assign(m_isLoadingDetail, false, &ProcessListViewModel::isLoadingDetailChanged);
    return;
  }
  assign(m_isLoadingDetail, true, &ProcessListViewModel::isLoadingDetailChanged);
  std::optional<QString> parentName;
  const auto parent = m_byPid.constFind(selected->ppid);
  if (parent != m_byPid.cend()) parentName = parent->name;
  const ProcessEntry entry = *selected;
  const ProcessIdentity process = entry.identity();
  auto load = m_services.loadDetail;
  QtConcurrent::run(QThreadPool::globalInstance(), [load, entry, parentName] { return load(entry, parentName); })
      .then(QCoreApplication::instance(), guarded(this, [this, generation, process](ProcessDetail detail) {
        // Example: load 4 is running when the selection changes and load 5 starts; 4 then finds
        // the counter at 5 and returns without touching the detail or the loading flag, which now
        // belong to load 5.
        if (generation != m_detailGeneration || m_selection != process) return;
        detail.pid = process.pid;
        detail.startTime = process.startTime;
        setDetail(detail);
        assign(m_isLoadingDetail, false, &ProcessListViewModel::isLoadingDetailChanged);
      }));
}

