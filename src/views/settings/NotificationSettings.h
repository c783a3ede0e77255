#pragma once

#include <QList>

#include "models/Severity.h"
#include "views/settings/SettingsPage.h"

class ProcessListViewModel;
class QAbstractButton;
class QLabel;
class SettingsButton;
class SettingsGroup;
class SettingsRow;
class SettingsSwitch;

// The Notifications page: when findings are announced, the Triage severity filter, Apple launch
// items, and the muted findings with Unmute and Unmute All.
class NotificationSettings : public SettingsPage {
  Q_OBJECT
 public:
  NotificationSettings(ProcessListViewModel& model, QString home, QWidget* parent = nullptr);

  SettingsSwitch* criticalSwitch() const { return m_critical; }
  SettingsSwitch* mediumSwitch() const { return m_medium; }
  SettingsSwitch* backgroundSwitch() const { return m_background; }
  SettingsRow* mediumRow() const { return m_mediumRow; }
  SettingsRow* backgroundRow() const { return m_backgroundRow; }
  QAbstractButton* severityChip(Severity severity) const;
  SettingsButton* unmuteAllButton() const { return m_unmuteAll; }
  QLabel* mutedTitle() const { return m_mutedTitle; }
  // The muted rows in display order, each with its Unmute button as a child named "unmute".
  QList<QWidget*> mutedRowViews() const { return m_rowViews; }

 private:
  void updateDependents();
  void updateChips();
  void updateMuted();

  ProcessListViewModel& m_model;
  QString m_home;
  SettingsSwitch* m_critical;
  SettingsSwitch* m_medium;
  SettingsSwitch* m_background;
  SettingsRow* m_mediumRow;
  SettingsRow* m_backgroundRow;
  QList<QAbstractButton*> m_chips;
  SettingsButton* m_unmuteAll;
  QLabel* m_mutedTitle;
  SettingsGroup* m_mutedGroup;
  QList<QWidget*> m_rowViews;
};
