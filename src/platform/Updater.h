#pragma once

#include <QDateTime>
#include <QObject>
#include <optional>

// A software updater: whether it can check now, a check the user started, its two automatic
// switches and the time of its last check. The store mirrors it for the views.
class Updater : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // May be read from any thread.
  virtual bool canCheckForUpdates() const = 0;
  virtual void checkForUpdates() = 0;
  virtual bool automaticallyChecks() const = 0;
  virtual void setAutomaticallyChecks(bool on) = 0;
  virtual bool automaticallyDownloads() const = 0;
  virtual void setAutomaticallyDownloads(bool on) = 0;
  virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;

 Q_SIGNALS:
  // The can-check flag may have changed. Emitted on whatever thread the updater works on.
  void canCheckForUpdatesChanged();
};
