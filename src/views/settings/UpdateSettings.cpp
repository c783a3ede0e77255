/*
 * Builds the updates page and ties its controls to a set of updater hooks. The constructor lays
 * out the identity header, the update rows and the link rows, then calls refresh(), which reads
 * every switch, enabled state and helper text from the hooks. The update controls call their hook
 * and then refresh() again, so the page shows what the updater reports rather than what was
 * clicked. Apart from the link URLs, each hook function is tested before it is called, and a
 * missing one leaves its action without effect.
 */
#include "views/settings/UpdateSettings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsFormat.h"
#include "views/settings/SettingsGroup.h"
#include "views/settings/SettingsHelper.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/SettingsSwitch.h"

namespace {

// A plain-styled button whose whole rectangle opens a link; its look is its layout's children.
class LinkArea : public QAbstractButton {
 public:
  explicit LinkArea(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }
  // layout() is null until the code that creates the area installs one, and an invalid size then
  // means no preference.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The content is drawn by child widgets on top, so only the pressed tint is painted here.
    if (!isDown()) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255, 10));
  }
};

// The application's icon, or a drawn stand-in when it has none.
class AppIcon : public QWidget {
 public:
  explicit AppIcon(QWidget* parent) : QWidget(parent) { setFixedSize(72, 72); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read at each paint, so an icon set later appears with the next repaint.
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
      icon.paint(&painter, rect());
      return;
    }
    painter.setPen(QPen(Theme::stroke(), 1));
    painter.setBrush(Theme::bgElevated());
    // Leaves a 63-pixel square centred in the 72-pixel widget, with the outline on half pixels to
    // keep it sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 15, 15);
    Symbols::paint(painter, QRectF(rect()), QStringLiteral("checkmark.shield"), Theme::accent(), 34);
  }
};

}  // namespace

// The hooks are moved into the page before the body runs, because version(), build() and the link
// rows read them while the layout is built.
UpdateSettings::UpdateSettings(UpdaterHooks updater, QWidget* parent)
    : SettingsPage(600, parent), m_updater(std::move(updater)) {
  auto* header = new QWidget(content());
  auto* headerLine = new QHBoxLayout(header);
  headerLine->setContentsMargins(2, 4, 2, 4);
  headerLine->setSpacing(16);
  headerLine->addWidget(new AppIcon(header));
  auto* identity = new QVBoxLayout;
  identity->setSpacing(3);
  identity->addWidget(SettingsHelper::label(QStringLiteral("Quorvane"), Fonts::system(20, QFont::Bold), Theme::textPrimary(), header));
  m_versionLabel = SettingsHelper::label(
      QStringLiteral("Version ") + version() + QStringLiteral(" (") + build() + QLatin1Char(')'),
      Fonts::monospaced(12), Theme::textSecondary(), header);
  // Makes the version text selectable, so it can be copied with the mouse or the keyboard.
  m_versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  identity->addWidget(m_versionLabel);
  identity->addWidget(SettingsHelper::label(QStringLiteral("See every process and port on your computer, and what they are doing."),
                                            Fonts::system(11.5), Theme::textTertiary(), header));
  headerLine->addLayout(identity, 1);
  addSection(header);

  m_updates = new SettingsSection(QStringLiteral("Updates"), content());
  auto* group = new SettingsGroup(m_updates);
  m_checksRow = new SettingsRow(QStringLiteral("Automatically check for updates"),
                                QStringLiteral("Checks once a day in the background."));
  m_checks = new SettingsSwitch(m_checksRow);
  m_checksRow->addControl(m_checks);
  // Listens to clicked(), not toggled(): refresh() calls setChecked(), which emits toggled(), and
  // that would send the updater's own value back to it as if the user had chosen it.
  connect(m_checks, &QAbstractButton::clicked, this, [this](bool on) {
    if (m_updater.setAutomaticallyChecks) m_updater.setAutomaticallyChecks(on);
    // Reads the state back, so a setter that is missing or did not take effect returns the switch
    // to the reported value. When the value did take, setChecked() changes nothing and the knob's
    // slide goes on.
    refresh();
  });
  m_downloadsRow = new SettingsRow(QStringLiteral("Automatically download and install"),
                                   QStringLiteral("Updates install the next time Quorvane quits."));
  m_downloads = new SettingsSwitch(m_downloadsRow);
  m_downloadsRow->addControl(m_downloads);
  connect(m_downloads, &QAbstractButton::clicked, this, [this](bool on) {
    if (m_updater.setAutomaticallyDownloads) m_updater.setAutomaticallyDownloads(on);
    refresh();
  });
  m_checkRow = new SettingsRow(QStringLiteral("Check for updates"), QString());
  m_checkNow = new SettingsButton(QStringLiteral("Check Now"));
  m_checkRow->addControl(m_checkNow);
  connect(m_checkNow, &QAbstractButton::clicked, this, [this] {
    if (m_updater.checkForUpdates) m_updater.checkForUpdates();
    // Picks up a changed canCheckForUpdates, so the button is disabled at once if the updater
    // reports that it is busy.
    refresh();
  });
  auto* notes = new LinkArea(m_checkRow);
  auto* notesLine = new QHBoxLayout(notes);
  notesLine->setContentsMargins(0, 4, 0, 0);
  notesLine->setSpacing(4);
  notesLine->addWidget(SettingsHelper::label(QStringLiteral("Release notes for ") + version(),
                                             Fonts::system(12, QFont::Medium), Theme::info(), notes));
  notesLine->addWidget(new SymbolView(QStringLiteral("arrow.up.right"), Theme::info(), 10, notes));
  notesLine->addStretch(1);
  // Not drawn, since LinkArea paints only its pressed tint; the visible words come from the label
  // above.
  notes->setText(QStringLiteral("Release notes for ") + version());
  connect(notes, &QAbstractButton::clicked, this, [this] {
    if (m_updater.openUrl) m_updater.openUrl(m_updater.changelog);
  });
  m_releaseNotes = notes;
  auto* notesHolder = new QWidget;
  auto* holderLine = new QHBoxLayout(notesHolder);
  holderLine->setContentsMargins(0, 0, 0, 0);
  holderLine->addWidget(notes);
  // The stretch takes the spare width, so the link stays as wide as its content and the empty
  // space beside it does not react to clicks.
  holderLine->addStretch(1);
  m_checkRow->setExtra(notesHolder);
  group->add(m_checksRow);
  group->addDivider();
  group->add(m_downloadsRow);
  group->addDivider();
  group->add(m_checkRow);
  m_updates->setContent(group);
  addSection(m_updates);

  auto* links = new SettingsSection(QStringLiteral("Links"), content());
  auto* linkGroup = new SettingsGroup(links);
  linkGroup->add(linkRow(QStringLiteral("globe"), QStringLiteral("Website"), m_updater.site));
  linkGroup->addDivider();
  linkGroup->add(linkRow(QStringLiteral("lifepreserver"), QStringLiteral("Support"), m_updater.support));
  linkGroup->addDivider();
  linkGroup->add(linkRow(QStringLiteral("shield"), QStringLiteral("Privacy policy"), m_updater.privacy));
  links->setContent(linkGroup);
  addSection(links);

  // Has to come last: refresh() uses the section, rows, switches and button created above.
  refresh();
}

// An empty version becomes "?", as does an empty build, so a version of "2.1" without a build
// reads "Version 2.1 (?)".
QString UpdateSettings::version() const {
  return m_updater.version.isEmpty() ? QStringLiteral("?") : m_updater.version;
}

QString UpdateSettings::build() const { return m_updater.build.isEmpty() ? QStringLiteral("?") : m_updater.build; }

// Works down from the strongest reason: no updater, then no usable date, then the formatted time.
// A missing hook, an empty result and an invalid date all end as "Not checked yet."
QString UpdateSettings::lastCheckText() const {
  if (!m_updater.isConfigured) return QStringLiteral("Not available in this build.");
  const std::optional<QDateTime> last = m_updater.lastCheck ? m_updater.lastCheck() : std::nullopt;
  if (!last || !last->isValid()) return QStringLiteral("Not checked yet.");
  // The now hook replaces the system clock when it is set, which lets a caller fix the time the
  // text is relative to.
  QString moment = SettingsFormat::moment(*last, m_updater.now ? m_updater.now() : QDateTime::currentDateTimeUtc());
  // The text continues a sentence, so a moment beginning "Today" becomes "Last checked today". The
  // emptiness test matters because an empty string has no character 0.
  if (!moment.isEmpty()) moment[0] = moment[0].toLower();
  return QStringLiteral("Last checked ") + moment + QLatin1Char('.');
}

// Nothing here subscribes to the updater, so a change made outside this page shows only when
// refresh() is called again.
void UpdateSettings::refresh() {
  const bool configured = m_updater.isConfigured;
  m_updates->setFootnote(configured ? std::nullopt
                                    : std::optional<QString>(QStringLiteral(
                                          "Updates are off in this build: it has no built-in updater.")));
  // Calling an empty std::function throws, so the hook is tested first and a missing one reads as
  // off.
  const bool checks = m_updater.automaticallyChecks && m_updater.automaticallyChecks();
  m_checks->setChecked(checks);
  m_downloads->setChecked(m_updater.automaticallyDownloads && m_updater.automaticallyDownloads());
  m_checksRow->setEnabled(configured);
  // Automatic downloads depend on automatic checks: with checks off the row is disabled, yet its
  // switch still shows the updater's own value.
  m_downloadsRow->setEnabled(configured && checks);
  const bool canCheck = m_updater.canCheckForUpdates && m_updater.canCheckForUpdates();
  m_checkNow->setEnabled(configured && canCheck);
  // The row keeps its release notes link working; only its title fades with the button.
  m_checkRow->titleLabel()->setEnabled(configured && canCheck);
  m_checkRow->setHelper(lastCheckText());
}

// Builds the row without a parent, so the caller must place it in a layout or group that takes it
// over.
QAbstractButton* UpdateSettings::linkRow(const QString& symbol, const QString& title, const UpdaterHooks::Link& link) {
  auto* row = new LinkArea(nullptr);
  row->setText(title);
  row->setToolTip(link.url.toString());
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(14, 10, 14, 10);
  line->setSpacing(10);
  auto* icon = new SymbolView(symbol, Theme::textSecondary(), 12.5, row);
  line->addWidget(icon);
  line->addWidget(SettingsHelper::label(title, Fonts::system(13), Theme::textPrimary(), row));
  line->addStretch(1);
  line->addSpacing(8);
  line->addWidget(SettingsHelper::label(link.caption, Fonts::system(12), Theme::textTertiary(), row));
  line->addWidget(new SymbolView(QStringLiteral("arrow.up.right"), Theme::textTertiary(), 10.5, row));
  // A copy of its own for the handler, which can run long after the `link` reference has gone out
  // of scope.
  const QUrl url = link.url;
  connect(row, &QAbstractButton::clicked, this, [this, url] {
    if (m_updater.openUrl) m_updater.openUrl(url);
  });
  // Recorded in creation order, which the constructor makes Website, Support, Privacy policy.
  m_links.append(row);
  return row;
}
