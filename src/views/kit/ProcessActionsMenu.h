#pragma once

#include <QByteArray>
#include <QMenu>

#include "models/ProcessEntry.h"

class ProcessListViewModel;

// The context menu of a process wherever it is shown: terminate, force quit, copy the pid or
// the path, show the executable in the file manager. The kill items only ask the store, which
// records the request for the window to confirm.
class ProcessActionsMenu : public QMenu {
  Q_OBJECT
 public:
  ProcessActionsMenu(ProcessListViewModel& model, const ProcessEntry& entry, QWidget* parent = nullptr);

  // Opens a file-manager window with the file selected, or the folder holding it when no file
  // manager answers; says so when neither can be done (DesktopHandoff).
  static void reveal(const QString& path);
  static void reveal(const QByteArray& nativePath);
};
