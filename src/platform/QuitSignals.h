#pragma once

#include <QObject>

class QSocketNotifier;

// The signals that ask a program to end (SIGTERM at logout, SIGHUP, SIGINT) turned into an
// event on the GUI thread, so the program quits along its normal path: ending its tools'
// process groups and writing what is queued. The handler only writes the signal's number to a
// pipe; everything else runs in the event loop. One instance at a time; the default actions
// come back when it is destroyed.
class QuitSignals : public QObject {
  Q_OBJECT
 public:
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

  // False when the pipe or a handler could not be set up (the defaults then stay).
  bool isActive() const { return m_notifier != nullptr; }

 Q_SIGNALS:
  void quitRequested(int signal);

 private:
  void readPipe();

  QSocketNotifier* m_notifier = nullptr;
};
