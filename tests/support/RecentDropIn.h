#pragma once

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "services/LaunchOriginResolver.h"
#include "support/UserManagerHarness.h"

// On a real user manager: aged.service, written 30 days ago, and today's drop-in that switches its
// ExecStart= to a copy of sleep in /tmp; started. Empty with the reason when it cannot be set up.
struct RecentDropIn {
  std::unique_ptr<QTemporaryDir> folder;  // /tmp/…, holding the payload
  QString payload;
  QString unitPath;
  qint64 pid = 0;

  static std::optional<RecentDropIn> start(const UserManagerHarness& manager, QString* why) {
    RecentDropIn r;
    r.folder = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/qv-payload-XXXXXX"));
    const QString sleep = QFile::exists(QStringLiteral("/usr/bin/sleep")) ? QStringLiteral("/usr/bin/sleep")
                                                                          : QStringLiteral("/bin/sleep");
    r.payload = r.folder->filePath(QStringLiteral("payload"));
    if (!r.folder->isValid() || !QFile::copy(sleep, r.payload) ||
        !QFile::setPermissions(r.payload, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
      *why = QStringLiteral("cannot place a payload in /tmp");
      return std::nullopt;
    }
    r.unitPath = manager.unitFolder() + QStringLiteral("/aged.service");
    if (!manager.writeUnit(QStringLiteral("aged.service"), "[Service]\nExecStart=/bin/sleep 1000\n")) {
      *why = QStringLiteral("cannot write the unit");
      return std::nullopt;
    }
    QFile unit(r.unitPath);
    if (!unit.open(QIODevice::ReadWrite) ||
        !unit.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30), QFileDevice::FileModificationTime)) {
      *why = QStringLiteral("cannot date the unit back");
      return std::nullopt;
    }
    unit.close();
    if (!manager.writeUnit(QStringLiteral("aged.service.d/override.conf"),
                           "[Service]\nExecStart=\nExecStart=" + QFile::encodeName(r.payload) + " 1000\n") ||
        !manager.reload() || manager.systemctl({QStringLiteral("start"), QStringLiteral("aged.service")}).exitCode != 0) {
      *why = QStringLiteral("the manager did not start the unit");
      return std::nullopt;
    }
    r.pid = manager.systemctl({QStringLiteral("show"), QStringLiteral("-P"), QStringLiteral("MainPID"),
                               QStringLiteral("aged.service")})
                .out.trimmed()
                .toLongLong();
    if (r.pid <= 0) {
      *why = QStringLiteral("the unit has no main process");
      return std::nullopt;
    }
    // The harness places its manager where a login's is (user@UID.service); where the control group
    // could not be named so, the process is not known as the user's.
    QFile cgroup(QStringLiteral("/proc/%1/cgroup").arg(r.pid));
    const auto group = cgroup.open(QIODevice::ReadOnly)
                           ? LaunchOriginResolver::parseControlGroup(QString::fromUtf8(cgroup.readAll()))
                           : std::nullopt;
    if (!group || !group->userManager || group->unit != QLatin1String("aged.service")) {
      *why = QStringLiteral("the unit's process is not under a user@ control group here");
      return std::nullopt;
    }
    return r;
  }
};
