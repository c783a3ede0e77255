/*
 * Builds the Notifications page and mirrors the view model in it: notification switches, severity
 * chips and the list of muted findings. User actions go to the model, and its change signals run
 * updateDependents, updateChips or updateMuted, which set the widgets from the model's current
 * values. The muted list is thrown away and built again on each update, while the other controls
 * live as long as the page. The constructor creates all widgets and opacity effects first and
 * calls the three update methods last, because they use them without null checks.
 */
#include "views/settings/NotificationSettings.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "models/MutedFindingRow.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/LinkButton.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsBinding.h"
#include "views/settings/MiddleElidedLabel.h"
#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsDot.h"
#include "views/settings/SettingsGroup.h"
#include "views/settings/SettingsHelper.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/SettingsSwitch.h"
#include "views/settings/SeverityFilterChip.h"
#include "views/triage/SeverityLook.h"

namespace {

// Builds one muted row without a parent; updateMuted hands it to the group. The row is named after
// the finding's id and its parts have fixed names, so they can be found as children. A row without
// a severity gets a neutral dot and no severity word.
QWidget* mutedRowView(const MutedFindingRow& row, ProcessListViewModel& model) {
  auto* view = new QWidget;
  view->setObjectName(row.id);
  auto* line = new QHBoxLayout(view);
  line->setContentsMargins(14, 8, 14, 8);
  line->setSpacing(10);
  line->addWidget(new SettingsDot(7, row.severity ? SeverityLook::color(*row.severity) : Theme::textTertiary(), view));
  auto* column = new QVBoxLayout;
  column->setSpacing(1);
  auto* title = new MiddleElidedLabel(row.title, Fonts::system(12.5), Theme::textPrimary(), view);
  title->setObjectName(QStringLiteral("title"));
  column->addWidget(title);
  auto* detail = new MiddleElidedLabel(row.detail, Fonts::monospaced(11), Theme::textTertiary(), view);
  detail->setObjectName(QStringLiteral("detail"));
  column->addWidget(detail);
  // The two labels ignore their own size hint, so the stretch gives them the width left over by
  // the dot, the severity word and the button. They shorten their text to fit it.
  line->addLayout(column, 1);
  line->addSpacing(8);
  if (row.severity) {
    QLabel* word = SettingsHelper::label(SeverityLook::capitalized(*row.severity), Fonts::system(11), Theme::textTertiary(), view);
    word->setObjectName(QStringLiteral("severity"));
    line->addWidget(word);
  }
  auto* unmute = new LinkButton(QStringLiteral("Unmute"), view);
  unmute->setObjectName(QStringLiteral("unmute"));
  unmute->setFont(Fonts::system(12, QFont::Medium));
  // The id is copied because row refers to an element of a list local to updateMuted, which is
  // gone by the time the button is clicked.
  const QString id = row.id;
  QObject::connect(unmute, &QAbstractButton::clicked, &model, [&model, id] { model.unmute(id); });
  line->addWidget(unmute);
  return view;
}

}  // namespace

// home is kept for the life of the page, since mutedFindingRows needs it at every rebuild.
NotificationSettings::NotificationSettings(ProcessListViewModel& model, QString home, QWidget* parent)
    : SettingsPage(680, parent), m_model(model), m_home(std::move(home)) {
  auto* notifySection = new SettingsSection(QStringLiteral("Notifications"), content());
  auto* notifyGroup = new SettingsGroup(notifySection);
  auto* criticalRow = new SettingsRow(QStringLiteral("Notify on new critical findings"),
                                      QStringLiteral("A desktop notification the first time a critical finding appears."));
  m_critical = new SettingsSwitch(criticalRow);
  criticalRow->addControl(m_critical);
  bindSwitch(m_critical, &m_model, &ProcessListViewModel::notifyOnCritical, &ProcessListViewModel::setNotifyOnCritical,
             &ProcessListViewModel::notifyOnCriticalChanged);
  m_mediumRow = new SettingsRow(QStringLiteral("Also notify on medium findings"), std::nullopt, 16);
  m_medium = new SettingsSwitch(m_mediumRow);
  m_mediumRow->addControl(m_medium);
  bindSwitch(m_medium, &m_model, &ProcessListViewModel::notifyOnMedium, &ProcessListViewModel::setNotifyOnMedium,
             &ProcessListViewModel::notifyOnMediumChanged);
  m_backgroundRow = new SettingsRow(QStringLiteral("Only when Quorvane is in the background"),
                                    QStringLiteral("Stay quiet while the window is in front; the Triage badge still updates."));
  m_background = new SettingsSwitch(m_backgroundRow);
  m_backgroundRow->addControl(m_background);
  bindSwitch(m_background, &m_model, &ProcessListViewModel::notifyOnlyInBackground,
             &ProcessListViewModel::setNotifyOnlyInBackground, &ProcessListViewModel::notifyOnlyInBackgroundChanged);
  notifyGroup->add(criticalRow);
  notifyGroup->addDivider();
  notifyGroup->add(m_mediumRow);
  notifyGroup->addDivider();
  notifyGroup->add(m_backgroundRow);
  notifySection->setContent(notifyGroup);
  addSection(notifySection);
  // Each row needs an effect of its own, as Qt allows an effect on only one widget at a time; the
  // row takes ownership. They must be installed before updateDependents runs, which casts and uses
  // them unchecked.
  for (SettingsRow* row : {m_mediumRow, m_backgroundRow}) row->setGraphicsEffect(new QGraphicsOpacityEffect(row));
  connect(&m_model, &ProcessListViewModel::notifyOnCriticalChanged, this, &NotificationSettings::updateDependents);

  auto* triageSection = new SettingsSection(QStringLiteral("Triage"), content());
  auto* triageGroup = new SettingsGroup(triageSection);
  auto* filterRow = new SettingsRow(QStringLiteral("Default severity filter"),
                                    QStringLiteral("Which severities Triage shows when it opens."));
  for (Severity severity : allSeverities()) {
    auto* chip = new SeverityFilterChip(severity, filterRow);
    chip->setCheckable(true);
    // The store owns the state: a click asks it to flip, the chip follows the store.
    connect(chip, &QAbstractButton::clicked, this, [this, chip, severity] {
      m_model.toggleSeverity(severity);
      // The click has already flipped the checkable chip. Setting the chips again right away
      // corrects it even when the model left its filter as it was and sent no signal.
      updateChips();
    });
    m_chips.append(chip);
    filterRow->addControl(chip);
  }
  connect(&m_model, &ProcessListViewModel::severityFilterChanged, this, &NotificationSettings::updateChips);
  auto* appleRow = new SettingsRow(
      QStringLiteral("Show System launch items"),
      QStringLiteral("Include the distribution's own units in Launch. They come with its packages and are rarely interesting."));
  auto* apple = new SettingsSwitch(appleRow);
  appleRow->addControl(apple);
  bindSwitch(apple, &m_model, &ProcessListViewModel::showAppleLaunchItems, &ProcessListViewModel::setShowAppleLaunchItems,
             &ProcessListViewModel::showAppleLaunchItemsChanged);
  triageGroup->add(filterRow);
  triageGroup->addDivider();
  triageGroup->add(appleRow);
  triageSection->setContent(triageGroup);
  addSection(triageSection);

  auto* mutedSection = new SettingsSection(QStringLiteral("Muted Findings"), content());
  mutedSection->setFootnote(QStringLiteral("Muted findings stay hidden from Triage and never notify, even if they come back."));
  m_unmuteAll = new SettingsButton(QStringLiteral("Unmute All"));
  connect(m_unmuteAll, &QAbstractButton::clicked, &m_model, [this] { m_model.unmuteAll(); });
  mutedSection->setTrailing(m_unmuteAll);
  m_mutedGroup = new SettingsGroup(mutedSection);
  auto* header = new QWidget(m_mutedGroup);
  // A plain QWidget paints its palette's window colour only with this set; without it the header
  // would not show its tint.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Theme::bgRowAlt());
  header->setPalette(palette);
  auto* headerLine = new QHBoxLayout(header);
  headerLine->setContentsMargins(14, 9, 14, 9);
  headerLine->setSpacing(8);
  headerLine->addWidget(new SymbolView(QStringLiteral("bell.slash"), Theme::textSecondary(), 11.5, header));
  m_mutedTitle = SettingsHelper::label(QString(), Fonts::system(12, QFont::DemiBold), Theme::textPrimary(), header);
  headerLine->addWidget(m_mutedTitle);
  headerLine->addStretch(1);
  // The header has to stay the first entry of the group: updateMuted removes everything from index
  // 1 onwards.
  m_mutedGroup->add(header);
  mutedSection->setContent(m_mutedGroup);
  addSection(mutedSection);
  // The rows are derived from the muted list and the current findings together, so a change in
  // either one rebuilds them.
  connect(&m_model, &ProcessListViewModel::mutedFindingsChanged, this, &NotificationSettings::updateMuted);
  connect(&m_model, &ProcessListViewModel::findingsChanged, this, &NotificationSettings::updateMuted);

  updateDependents();
  updateChips();
  updateMuted();
}

// The cast holds because m_chips is filled only with SeverityFilterChip objects. Returns null for
// a severity that has no chip.
QAbstractButton* NotificationSettings::severityChip(Severity severity) const {
  for (QAbstractButton* chip : m_chips)
    if (static_cast<SeverityFilterChip*>(chip)->severity() == severity) return chip;
  return nullptr;
}

// The medium and background options matter only while critical notifications are on. Disabling a
// row disables the switch inside it too, but the model's values are left alone, so earlier choices
// return when the row is enabled again.
void NotificationSettings::updateDependents() {
  const bool on = m_model.notifyOnCritical();
  for (SettingsRow* row : {m_mediumRow, m_backgroundRow}) {
    row->setEnabled(on);
    static_cast<QGraphicsOpacityEffect*>(row->graphicsEffect())->setOpacity(on ? 1.0 : 0.5);
  }
}

// setChecked does not emit clicked, so setting a chip here cannot toggle the model's filter again.
void NotificationSettings::updateChips() {
  for (QAbstractButton* chip : m_chips)
    chip->setChecked(m_model.severityFilter().contains(static_cast<SeverityFilterChip*>(chip)->severity()));
}

// The title and the Unmute All button go by the model's muted findings, not by the rows derived
// from them.
void NotificationSettings::updateMuted() {
  const QList<MutedFindingRow> rows = mutedFindingRows(m_model.mutedFindings(), m_model.findings(), m_home);
  m_mutedTitle->setText(mutedFindingsTitle(m_model.mutedFindings().size()));
  m_unmuteAll->setEnabled(!m_model.mutedFindings().isEmpty());
  // Everything after the header (rows and their dividers) is rebuilt; deleted later, since an
  // Unmute button of a row may be what asked for this.
  m_rowViews.clear();
  // Entries move up as they are taken, so index 1 is taken each time. With two muted findings the
  // group holds header, divider, row, divider, row: five entries, and four passes leave the
  // header.
  while (m_mutedGroup->rows()->count() > 1) {
    QLayoutItem* item = m_mutedGroup->rows()->takeAt(1);
    if (QWidget* widget = item->widget()) {
      widget->hide();
      // Detached at once, so a search by object name under the page cannot find the old row while
      // it waits for deletion. The new row for the same finding carries the same name.
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    // takeAt hands over the layout item, and deleting that does not delete the widget it held.
    delete item;
  }
  // Each row is preceded by a divider, the first one being set off from the header this way. With
  // no rows only the header remains.
  for (const MutedFindingRow& row : rows) {
    m_mutedGroup->addDivider();
    QWidget* view = mutedRowView(row, m_model);
    m_mutedGroup->add(view);
    m_rowViews.append(view);
  }
}
