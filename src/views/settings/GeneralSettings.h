#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "views/kit/AlertDialog.h"
#include "views/settings/SettingsPage.h"

class Callout;
class ProcessListViewModel;
class SettingsButton;
class SettingsPopup;
class SettingsRow;
class SettingsSwitch;
enum class RefreshInterval;
enum class MenuBarLabelStyle;

// What the General page asks of the login item.
struct LoginItemHooks {
  enum class Status { enabled, disabled, requiresApproval, unavailable };
  std::function<Status()> status;
  // Nothing on success, else the error's text.
  std::function<std::optional<QString>(bool enabled)> setEnabled;
  std::function<void()> openLoginItems;
};

// The General page: launch at login, the tray indicator and its label, the refresh interval,
// and the relaunch with root access.
class GeneralSettings : public SettingsPage {
  Q_OBJECT
 public:
  GeneralSettings(ProcessListViewModel& model, LoginItemHooks login, QWidget* parent = nullptr);

  static QString intervalLabel(RefreshInterval interval);
  static QString labelStyleCaption(MenuBarLabelStyle style);

  LoginItemHooks::Status loginStatus() const { return m_loginStatus; }
  const std::optional<QString>& loginError() const { return m_loginError; }
  // Reads the login item's status again (on showing and when the application becomes active).
  void refreshLoginStatus();

  SettingsSwitch* loginSwitch() const { return m_loginSwitch; }
  SettingsRow* loginRow() const { return m_loginRow; }
  SettingsSwitch* menuBarSwitch() const { return m_menuBarSwitch; }
  SettingsPopup* labelPopup() const { return m_labelPopup; }
  SettingsPopup* intervalPopup() const { return m_intervalPopup; }
  SettingsRow* rootRow() const { return m_rootRow; }
  SettingsButton* relaunchButton() const { return m_relaunch; }
  // Shown while "Show in tray" is on and no tray host answers; the text says what closing does.
  void setTrayHostMissing(bool missing, const QString& text);
  Callout* trayNotice() const { return m_trayNotice; }
  // The relaunch confirmation while it is shown.
  AlertDialog* relaunchAlert() const { return m_alert; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void setLoginEnabled(bool enabled);
  void updateLogin();
  void updateMenuBar();
  void updateInterval();
  void updateRoot();
  void confirmRelaunch();

  ProcessListViewModel& m_model;
  LoginItemHooks m_login;
  LoginItemHooks::Status m_loginStatus;
  std::optional<QString> m_loginError;

  SettingsRow* m_loginRow;
  SettingsSwitch* m_loginSwitch;
  SettingsSwitch* m_menuBarSwitch;
  SettingsPopup* m_labelPopup;
  SettingsPopup* m_intervalPopup;
  SettingsRow* m_rootRow;
  SettingsButton* m_relaunch;
  QPointer<AlertDialog> m_alert;
  Callout* m_trayNotice;
};
