#pragma once

#include <QList>
#include <QWidget>

#include "viewmodels/StoreTypes.h"

class ProcessListViewModel;
class QAbstractButton;
class QShortcut;

// The five view buttons of the title bar on one rounded tray; Ctrl+1 … Ctrl+5 press them.
class ModeSwitcher : public QWidget {
  Q_OBJECT
 public:
  explicit ModeSwitcher(ProcessListViewModel& model, QWidget* parent = nullptr);

  static QString symbolName(AppMode mode);
  // What a button's tool tip names: the view's stored name, in this system's words.
  static QString toolTip(AppMode mode);
  QAbstractButton* button(AppMode mode) const;
  QShortcut* shortcut(AppMode mode) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ProcessListViewModel& m_store;
  QList<QAbstractButton*> m_buttons;
  QList<QShortcut*> m_shortcuts;
};
