#pragma once

#include <QMenu>

#include "models/LaunchItem.h"

class ProcessListViewModel;

// The context menu of a launch job: load or unload it, remove it, copy its label or plist path,
// reveal its plist. Load, unload and remove only ask the store, which refuses Apple's jobs,
// loads at once and has the window confirm an unload or a removal.
class LaunchItemActionsMenu : public QMenu {
  Q_OBJECT
 public:
  LaunchItemActionsMenu(ProcessListViewModel& model, const LaunchItem& item, QWidget* parent = nullptr);
};
