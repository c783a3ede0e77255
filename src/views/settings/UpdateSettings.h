#pragma once

#include <QDateTime>
#include <QUrl>
#include <functional>
#include <optional>

#include "views/settings/SettingsPage.h"

class QAbstractButton;
class QLabel;
class SettingsButton;
class SettingsRow;
class SettingsSection;
class SettingsSwitch;

// What the Updates page reads of the software-update state, the build and the product links.
// Without an updater `isConfigured` is false and the update controls are disabled.
struct UpdaterHooks {
  bool isConfigured = false;
  std::function<bool()> canCheckForUpdates;
  std::function<bool()> automaticallyChecks;
  std::function<void(bool)> setAutomaticallyChecks;
  std::function<bool()> automaticallyDownloads;
  std::function<void(bool)> setAutomaticallyDownloads;
  std::function<std::optional<QDateTime>()> lastCheck;
  std::function<void()> checkForUpdates;

  // The running version and build; empty reads as "?".
  QString version;
  QString build;

  struct Link {
    QUrl url;
    QString caption;  // the address as shown to people
  };
  Link site;
  Link support;
  Link privacy;
  QUrl changelog;
  std::function<void(const QUrl&)> openUrl;

  std::function<QDateTime()> now;
};

// The Updates page: the application's name and version, the update switches, the last check
// with Check Now and the release notes, and the product links.
class UpdateSettings : public SettingsPage {
  Q_OBJECT
 public:
  explicit UpdateSettings(UpdaterHooks updater, QWidget* parent = nullptr);

  QString version() const;
  QString build() const;
  QString lastCheckText() const;

  SettingsSection* updatesSection() const { return m_updates; }
  SettingsSwitch* checksSwitch() const { return m_checks; }
  SettingsSwitch* downloadsSwitch() const { return m_downloads; }
  SettingsRow* checkRow() const { return m_checkRow; }
  SettingsButton* checkNowButton() const { return m_checkNow; }
  QAbstractButton* releaseNotesLink() const { return m_releaseNotes; }
  QList<QAbstractButton*> linkRows() const { return m_links; }
  QLabel* versionLabel() const { return m_versionLabel; }

 public Q_SLOTS:
  // Reads the update state again; connected to its change signal.
  void refresh();

 private:
  QAbstractButton* linkRow(const QString& symbol, const QString& title, const UpdaterHooks::Link& link);

  UpdaterHooks m_updater;
  SettingsSection* m_updates;
  SettingsSwitch* m_checks;
  SettingsSwitch* m_downloads;
  SettingsRow* m_checksRow;
  SettingsRow* m_downloadsRow;
  SettingsRow* m_checkRow;
  SettingsButton* m_checkNow;
  QAbstractButton* m_releaseNotes;
  QList<QAbstractButton*> m_links;
  QLabel* m_versionLabel;
};
