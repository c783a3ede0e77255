/*
 * Builds the General settings page and keeps its controls in step with two sources: the view
 * model, and the login hooks held by value in m_login. Tray and interval choices are written to
 * the model, whose change signals lead back to the update methods that set the popups. The login
 * item has no change signal here, so its state is cached in m_loginStatus and read again on show,
 * on activation and after each attempt to change it. The constructor creates every row before it
 * calls the update methods, since these use the widgets unchecked.
 */
#include "views/settings/GeneralSettings.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>

#include "models/MenuBarLabel.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/AlertDialog.h"
#include "views/kit/Fonts.h"
#include "views/kit/LinkButton.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"
#include "views/settings/Callout.h"
#include "views/settings/SettingsBinding.h"
#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsGroup.h"
#include "views/settings/SettingsHelper.h"
#include "views/settings/SettingsPopup.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/SettingsSwitch.h"

namespace {

using Status = LoginItemHooks::Status;

// Wraps one row in a group and a section of its own. The caller still has to pass the result to
// addSection, or the section is not put on the page.
SettingsSection* sectionOf(const QString& title, SettingsRow* row, QWidget* parent) {
  auto* section = new SettingsSection(title, parent);
  auto* group = new SettingsGroup(section);
  group->add(row);
  section->setContent(group);
  return section;
}

// The size is passed in so that a link can match the text beside it, as the 11.5 of the approval
// line does.
LinkButton* linkButton(const QString& title, qreal size, QWidget* parent) {
  auto* button = new LinkButton(title, parent);
  button->setFont(Fonts::system(size));
  return button;
}

}  // namespace

// Paused and one second need wording of their own; the others share the plural form built after
// the switch. The raw value is rounded to a whole number first, so a raw 2.0 gives "2 seconds".
QString GeneralSettings::intervalLabel(RefreshInterval interval) {
  switch (interval) {
    case RefreshInterval::paused: return QStringLiteral("Paused");
    case RefreshInterval::one: return QStringLiteral("1 second");
    case RefreshInterval::two:
    case RefreshInterval::five: break;
  }
  return QString::number(qRound(toRaw(interval))) + QStringLiteral(" seconds");
}

// Supplies both the popup's options and its current caption, so the two cannot differ. The empty
// string after the switch is reached only by a value outside the four enumerators.
QString GeneralSettings::labelStyleCaption(MenuBarLabelStyle style) {
  switch (style) {
    case MenuBarLabelStyle::cpu: return QStringLiteral("CPU");
    case MenuBarLabelStyle::memory: return QStringLiteral("Memory");
    case MenuBarLabelStyle::findings: return QStringLiteral("Findings count");
    case MenuBarLabelStyle::iconOnly: return QStringLiteral("Icon only");
  }
  return {};
}

GeneralSettings::GeneralSettings(ProcessListViewModel& model, LoginItemHooks login, QWidget* parent)
    : SettingsPage(560, parent), m_model(model), m_login(std::move(login)) {
  // Calling an empty std::function throws, so a missing hook counts as unavailable. The hooks were
  // moved into m_login, which is why the parameter is no longer used here.
  m_loginStatus = m_login.status ? m_login.status() : Status::unavailable;

  m_loginRow = new SettingsRow(QStringLiteral("Launch at login"), QStringLiteral("Start Quorvane when you log in to this computer."));
  m_loginSwitch = new SettingsSwitch(m_loginRow);
  m_loginRow->addControl(m_loginSwitch);
  // clicked comes from a user's action and not from setChecked, so updateLogin can move the switch
  // without calling setLoginEnabled again.
  connect(m_loginSwitch, &QAbstractButton::clicked, this, &GeneralSettings::setLoginEnabled);
  addSection(sectionOf(QStringLiteral("Startup"), m_loginRow, content()));

  auto* menuSection = new SettingsSection(QStringLiteral("Tray"), content());
  auto* menuGroup = new SettingsGroup(menuSection);
  auto* showRow = new SettingsRow(QStringLiteral("Show in tray"), QStringLiteral("Keeps monitoring while the window is closed."));
  m_menuBarSwitch = new SettingsSwitch(showRow);
  showRow->addControl(m_menuBarSwitch);
  bindSwitch(m_menuBarSwitch, &m_model, &ProcessListViewModel::showMenuBarExtra, &ProcessListViewModel::setShowMenuBarExtra,
             &ProcessListViewModel::showMenuBarExtraChanged);
  auto* labelRow = new SettingsRow(QStringLiteral("Tray icon shows"),
                                   QStringLiteral("Drawn into the tray icon. Choices: CPU, Memory, Findings count, Icon only."));
  QList<SettingsPopup::Option> styles;
  // The style travels as an int inside the QVariant. The chosen handler casts it back, and
  // updateMenuBar has to pass the same form for the current value.
  for (MenuBarLabelStyle style : {MenuBarLabelStyle::cpu, MenuBarLabelStyle::memory, MenuBarLabelStyle::findings,
                                  MenuBarLabelStyle::iconOnly})
    styles.append({labelStyleCaption(style), QVariant::fromValue(static_cast<int>(style))});
  m_labelPopup = new SettingsPopup(styles, labelRow);
  labelRow->addControl(m_labelPopup);
  // Only the model is written here; updateMenuBar sets the popup once the model reports the
  // change.
  connect(m_labelPopup, &SettingsPopup::chosen, this, [this](const QVariant& value) {
    m_model.setMenuBarLabelStyle(static_cast<MenuBarLabelStyle>(value.toInt()));
  });
  menuGroup->add(showRow);
  menuGroup->addDivider();
  menuGroup->add(labelRow);
  menuSection->setContent(menuGroup);
  addSection(menuSection);
  // Starts hidden and without text; setTrayHostMissing supplies both the text and the visibility.
  m_trayNotice = new Callout(QStringLiteral("exclamationmark.triangle"), QStringLiteral("No tray on this desktop"),
                             QString(), Theme::warn(), false, content());
  m_trayNotice->hide();
  addSection(m_trayNotice);
  // Both signals lead to the same method because the popup depends on both: the style gives its
  // value, the tray setting decides whether it is enabled.
  connect(&m_model, &ProcessListViewModel::showMenuBarExtraChanged, this, &GeneralSettings::updateMenuBar);
  connect(&m_model, &ProcessListViewModel::menuBarLabelStyleChanged, this, &GeneralSettings::updateMenuBar);

  auto* intervalRow = new SettingsRow(QStringLiteral("Refresh interval"),
                                      QStringLiteral("How often processes and ports are sampled. Paused stops live updates."));
  QList<SettingsPopup::Option> intervals;
  for (RefreshInterval interval : allRefreshIntervals())
    intervals.append({intervalLabel(interval), QVariant::fromValue(static_cast<int>(interval))});
  m_intervalPopup = new SettingsPopup(intervals, intervalRow);
  intervalRow->addControl(m_intervalPopup);
  connect(m_intervalPopup, &SettingsPopup::chosen, this,
          [this](const QVariant& value) { m_model.setInterval(static_cast<RefreshInterval>(value.toInt())); });
  addSection(sectionOf(QStringLiteral("Monitoring"), intervalRow, content()));
  connect(&m_model, &ProcessListViewModel::intervalChanged, this, &GeneralSettings::updateInterval);

  m_rootRow = new SettingsRow(QStringLiteral("Root access"));
  m_relaunch = new SettingsButton(QStringLiteral("Relaunch with Root Access\u2026"));
  m_rootRow->addControl(m_relaunch);
  connect(m_relaunch, &QAbstractButton::clicked, this, &GeneralSettings::confirmRelaunch);
  addSection(sectionOf(QStringLiteral("Privileges"), m_rootRow, content()));

  // The user may change the login item in the desktop's settings and then come back, so activation
  // reads it again. With no QGuiApplication instance the cast gives null, and only showing the
  // page does so.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) refreshLoginStatus();
    });
  }

  // No change signal has arrived yet, so the controls are filled once by hand. updateRoot is
  // called only here: the user ID is taken as fixed for the life of the page.
  updateLogin();
  updateMenuBar();
  updateInterval();
  updateRoot();
}

void GeneralSettings::showEvent(QShowEvent* event) {
  SettingsPage::showEvent(event);
  refreshLoginStatus();
}

// An unchanged status returns early, so the row's extra widget is not rebuilt each time the
// application becomes active.
void GeneralSettings::refreshLoginStatus() {
  const Status status = m_login.status ? m_login.status() : Status::unavailable;
  if (status == m_loginStatus) return;
  m_loginStatus = status;
  updateLogin();
}

// The status is read back after the attempt instead of being assumed from the argument. If turning
// it on fails and the status is still disabled, the switch goes back to off. updateLogin is called
// directly because refreshLoginStatus would return early on that unchanged status and leave the
// error unshown.
void GeneralSettings::setLoginEnabled(bool enabled) {
  const std::optional<QString> error =
      m_login.setEnabled ? m_login.setEnabled(enabled) : std::optional<QString>(QStringLiteral("No login item."));
  // Each attempt replaces the stored error, so a success clears the previous one. The error's text
  // comes from outside and is isolated before it joins the sentence.
  m_loginError = error ? std::optional<QString>(QStringLiteral("Could not change Launch at login: ") + isolatedText(*error))
                       : std::nullopt;
  m_loginStatus = m_login.status ? m_login.status() : Status::unavailable;
  updateLogin();
}

// Waiting for approval counts as on, so the user can still switch it off. At most one note is
// shown, and an error goes first: with an error and an unavailable item, only the error appears.
void GeneralSettings::updateLogin() {
  m_loginSwitch->setChecked(m_loginStatus == Status::enabled || m_loginStatus == Status::requiresApproval);
  m_loginSwitch->setEnabled(m_loginStatus != Status::unavailable);
  QWidget* extra = nullptr;
  if (m_loginError) {
    extra = new SettingsHelper(*m_loginError, Theme::danger(), 11.5);
  } else if (m_loginStatus == Status::requiresApproval) {
    extra = new QWidget;
    auto* line = new QHBoxLayout(extra);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new SettingsHelper(QStringLiteral("Waiting for approval in your desktop's settings \u203A Startup Applications."),
                                       Theme::warn(), 11.5, extra));
    LinkButton* open = linkButton(QStringLiteral("Open Login Items"), 11.5, extra);
    // The hook is optional and is tested at the click; without it the link does nothing.
    connect(open, &QAbstractButton::clicked, this, [this] {
      if (m_login.openLoginItems) m_login.openLoginItems();
    });
    line->addWidget(open);
    line->addStretch(1);
  } else if (m_loginStatus == Status::unavailable) {
    extra = new SettingsHelper(QStringLiteral("Not available for this copy. Install Quorvane first."),
                               Theme::warn(), 11.5);
  }
  m_loginRow->setExtra(extra);
}

// Visibility follows the flag alone. The model's tray setting is not consulted here, so the caller
// must take it into account.
void GeneralSettings::setTrayHostMissing(bool missing, const QString& text) {
  m_trayNotice->set(QStringLiteral("exclamationmark.triangle"), QStringLiteral("No tray on this desktop"), text,
                    Theme::warn());
  m_trayNotice->setVisible(missing);
}

// With the tray switched off the popup is disabled but still shows the stored style.
void GeneralSettings::updateMenuBar() {
  const MenuBarLabelStyle style = m_model.menuBarLabelStyle();
  m_labelPopup->setCurrent(labelStyleCaption(style), QVariant::fromValue(static_cast<int>(style)));
  m_labelPopup->setEnabled(m_model.showMenuBarExtra());
}

void GeneralSettings::updateInterval() {
  const RefreshInterval interval = m_model.interval();
  m_intervalPopup->setCurrent(intervalLabel(interval), QVariant::fromValue(static_cast<int>(interval)));
}

// User ID 0 is root. In that case there is nothing to relaunch, so the button is disabled and the
// password note is left out.
void GeneralSettings::updateRoot() {
  const bool isRoot = m_model.myUID() == 0;
  m_rootRow->setHelper(isRoot ? QStringLiteral("Quorvane is running as root. Quit and reopen it normally to drop the privileges.")
                              : QStringLiteral("Read and kill every process, including other users' processes and system services."));
  m_relaunch->setEnabled(!isRoot);
  if (isRoot) {
    m_rootRow->setExtra(nullptr);
    return;
  }
  // One wrapping label with the symbol in its indent, so the note takes the height its width needs.
  auto* note = new SettingsHelper(
      QStringLiteral("Asks for an administrator password. The whole app runs as root until you quit it."), Theme::warn(),
      11);
  note->setContentsMargins(0, 3, 0, 0);
  // Leaves 17 pixels at the left for the symbol, which is placed by hand at x 0 because no layout
  // manages it. As a child of the note it is destroyed along with it.
  note->setIndent(17);
  note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);  // with AlignTop the indent would apply to the top too
  auto* icon = new SymbolView(QStringLiteral("exclamationmark.triangle"), Theme::warn(), 10.5, note);
  icon->move(0, 4);
  m_rootRow->setExtra(note);
}

// A second click while the question is open does nothing. m_alert is a QPointer, so it also
// becomes null if the dialog is destroyed in some other way.
void GeneralSettings::confirmRelaunch() {
  if (m_alert) return;
  AlertDialog::Spec spec;
  spec.title = QStringLiteral("Relaunch Quorvane as root?");
  spec.message = QStringLiteral(
      "Quorvane will quit and start again as root after you enter your password. The whole app runs elevated: every "
      "process on this computer becomes readable \u2014 and killable \u2014 including the ones the system depends on, so a "
      "mis-click in the table can terminate a system process. Quit and reopen normally to drop the privileges.");
  spec.confirm = QStringLiteral("Relaunch as Root");
  m_alert = new AlertDialog(spec, this);
  // open() returns at once, so the answer arrives here. finished is emitted for every outcome,
  // hence the check of confirmed(). m_alert is cleared before the model is called, so
  // relaunchAlert() no longer reports a dialog while the elevation starts.
  connect(m_alert, &QDialog::finished, this, [this] {
    AlertDialog* alert = m_alert;
    m_alert = nullptr;
    if (alert && alert->confirmed()) m_model.confirmElevation();
  });
  m_alert->open();
}
