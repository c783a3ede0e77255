/*
 * Gathers the inputs of one triage run in memory and passes them to TriageRules::evaluate with a
 * fixed clock, so results do not shift with the day the tests run. Processes go in first, because
 * a listening row copies its owner's name and user from the entries already present. Jobs are tied
 * to processes by pid alone.
 */
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <optional>

#include "models/LaunchJobInfo.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"
#include "services/TriageRules.h"

namespace testsupport {

// Builds the processes, listening rows and launch jobs that one evaluation reads.
struct TriageWorld {
  QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 15), Qt::UTC);
  QList<ProcessEntry> processes;
  QList<PortEntry> ports;
  QHash<qint32, LaunchJobInfo> jobs;

  // A process started an hour before now; no kind means no signature read yet.
  ProcessEntry& process(qint32 pid, const QString& name, const std::optional<QString>& path,
                        std::optional<SigningKind> kind, quint32 uid = 501) {
    ProcessEntry e;
    e.pid = pid;
    e.uid = uid;
    e.user = uid == 0 ? QStringLiteral("root") : QStringLiteral("alice");
    e.name = name;
    e.path = path;
    e.startTime = now.addSecs(-3600);
    if (kind) {
      SignatureInfo s;
      s.kind = *kind;
      s.hardenedRuntime = true;
      e.signature = s;
    }
    processes << e;
    // Finish with this reference before adding another process: growing the list can move its
    // entries and leave the reference dangling.
    return processes.last();
  }

  TriageWorld& listen(qint32 pid, const char* proto, const char* address, quint16 port, bool listening = true) {
    PortEntry row;
    row.pid = pid;
    row.proto = QString::fromLatin1(proto);
    row.localAddress = QString::fromLatin1(address);
    row.localPort = port;
    row.remoteAddress = QStringLiteral("*");
    row.state = listening ? QStringLiteral("LISTEN") : QStringLiteral("ESTABLISHED");
    row.isListening = listening;
    // A pid with no entry leaves the name and user at PortEntry's defaults; if a pid was added
    // twice, the later entry wins.
    for (const auto& p : processes)
      if (p.pid == pid) row.processName = p.name, row.uid = p.uid, row.user = p.user;
    ports << row;
    return *this;
  }

  TriageWorld& job(qint32 pid, const QString& plistPath, std::optional<QDateTime> modified,
                   const QString& label = QStringLiteral("com.example.job")) {
    jobs.insert(pid, LaunchJobInfo{label, plistPath, modified});
    return *this;
  }

  QList<Finding> evaluate(qint32 skipping = -1) const {
    return TriageRules::evaluate(processes, ports, jobs, now, skipping);
  }
};

}  // namespace testsupport
