#include "platform/Notifications.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

#include "platform/linux/DBusNotifier.h"

namespace Notifications {

namespace {
QMutex mutex;
std::shared_ptr<Notifier> replacement;
}  // namespace

Content content(const Finding& finding) {
  const QString separator = QStringLiteral(" \u00B7 ");
  QString body;
  // A finding about no running process (its pid list is empty) names no pid.
  if (finding.pids.isEmpty())
    body = finding.processName;
  else if (finding.pids.size() == 1)
    body = finding.processName + separator + QStringLiteral("PID ") + QString::number(finding.pids.first());
  else
    body = finding.processName + separator + QString::number(finding.pids.size()) + QStringLiteral(" processes");
  return {finding.title(), body};
}

Notifier& shared() {
  QMutexLocker lock(&mutex);
  if (replacement) return *replacement;
  // Lives as long as the application; the D-Bus connection outlives no event loop. The session bus is reached
  // on first use, off the GUI thread.
  static QPointer<DBusNotifier> desktop;
  if (!desktop) desktop = new DBusNotifier([] { return QDBusConnection::sessionBus(); }, QCoreApplication::instance());
  return *desktop;
}

void setShared(std::shared_ptr<Notifier> notifier) {
  QMutexLocker lock(&mutex);
  replacement = std::move(notifier);
}

void postNewFinding(const Finding& finding) { shared().postNewFinding(finding); }

}  // namespace Notifications
