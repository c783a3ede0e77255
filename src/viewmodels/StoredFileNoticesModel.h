#pragma once

#include <QObject>
#include <QStringList>

// The stored-file notices of this process (a settings file moved aside, chats kept in memory
// only, a read-only folder) for the window: the lines so far, and a signal on the GUI thread
// after each new one, whatever thread recorded it. One for the process.
class StoredFileNoticesModel : public QObject {
  Q_OBJECT
 public:
  static StoredFileNoticesModel& shared();

  const QStringList& notices() const { return m_notices; }
  // Reads the lines again now (the signal comes when they changed).
  void sync();

 Q_SIGNALS:
  void noticesChanged();

 private:
  StoredFileNoticesModel();

  QStringList m_notices;
};
