/*
 * Builds the settings page for Ask and keeps it in step with an AskStore. The constructor lays out
 * the sections from top to bottom, connects the store's change signals to the update methods, then
 * calls those methods so that the page starts from the present state. Edits go the other way: a
 * control calls a setter on the store, and the update methods reread the store when it signals a
 * change. Choosing Codex takes a detour through a confirmation sheet before the store is told. The
 * update methods use widgets made by the build methods, so building has to come first.
 */
#include "views/settings/AskSettings.h"

#include "views/ask/ClearHistorySheet.h"

#include <QDir>
#include <cmath>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "services/AskTools.h"
#include "models/AskBackend.h"
#include "viewmodels/AskStore.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"
#include "views/settings/AskSettingsDialogs.h"
#include "views/settings/Callout.h"
#include "views/settings/CodexConfirmation.h"
#include "views/settings/ProviderCard.h"
#include "views/settings/SettingsBinding.h"
#include "views/settings/SettingsFormat.h"
#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsGroup.h"
#include "views/settings/SettingsHelper.h"
#include "views/settings/SettingsPopup.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/SettingsStepper.h"
#include "views/settings/SettingsSwitch.h"
#include "views/settings/SettingsTheme.h"
#include "views/settings/SnapshotRow.h"

namespace {

// What the callout at the foot of the page shows for one back-end. The constructor creates the
// callout from it and updateChoice refills the same callout later.
struct BottomNote {
  QString symbol;
  QString title;
  QString text;
  QColor tint;
};

// Codex leaves the switch by `break` and shares the return after it, so every path returns a note
// and a value outside the enum gets the Codex warning rather than a reassuring text.
BottomNote bottomNoteOf(AskBackendChoice choice) {
  switch (choice) {
    case AskBackendChoice::apple:
      return {QStringLiteral("lock"), QStringLiteral("Private by design"),
              QStringLiteral("The on-device model runs on this computer with no tools. The snapshot and your question never "
                             "leave the device. Answers may be shorter than Claude's."),
              Theme::accent()};
    case AskBackendChoice::claude:
      return {QStringLiteral("checkmark.shield"), QStringLiteral("Read-only by design"),
              QStringLiteral("Claude runs with every tool and MCP server switched off, so an answer can't run commands, "
                             "read files or change anything on this computer. Answers come back as text only."),
              Theme::accent()};
    case AskBackendChoice::codex: break;
  }
  return {QStringLiteral("exclamationmark.shield"), QStringLiteral("Not read-only with Codex"),
          QStringLiteral("With Claude, every tool and MCP server is switched off and answers are text only. Codex keeps "
                         "its shell, so an answer may come from commands it ran on this computer."),
          Theme::danger()};
}

// Ties a row's text to the flag it switches through a pointer to member, so one loop can build the
// rows and another refresh them without naming each flag.
struct SnapshotField {
  QString title;
  QString helper;
  bool SnapshotSections::*field;
};

// The order here is the order of the rows on the page. updateSnapshot pairs row i with entry i, so
// buildSnapshot must add exactly one row per entry, in this order. The list is static, which keeps
// the returned reference valid after the call.
const QList<SnapshotField>& snapshotFields() {
  static const QList<SnapshotField> fields = {
      {QStringLiteral("Processes"), QStringLiteral("Name, PID, user, CPU and memory."), &SnapshotSections::processes},
      {QStringLiteral("Ports"), QStringLiteral("Port, protocol, address and owning process."), &SnapshotSections::ports},
      {QStringLiteral("Findings"), QStringLiteral("Severity, title and evidence."), &SnapshotSections::findings},
      {QStringLiteral("Launch items"), QStringLiteral("Label, program path and loaded state."),
       &SnapshotSections::launchItems},
  };
  return fields;
}

// The fixed chip of the on-device model: nothing to choose.
QWidget* onDeviceChip() {
  auto* chip = new RoundedBox(Theme::bgElevated(), SettingsTheme::controlStroke(), 6);
  auto* line = new QHBoxLayout(chip);
  line->setContentsMargins(10, 4, 10, 4);
  line->setSpacing(6);
  line->addWidget(new SymbolView(QStringLiteral("cpu"), Theme::textSecondary(), 11, chip));
  line->addWidget(SettingsHelper::label(QStringLiteral("On-device"), Fonts::system(12), Theme::textSecondary(), chip));
  return chip;
}

}  // namespace

// These labels both fill the popup's options and name its current entry in updateModel, so the two
// agree as long as both come from here. The empty string is reached only by a value outside the
// enum.
QString AskSettings::modelLabel(ClaudeModel model) {
  switch (model) {
    case ClaudeModel::cliDefault: return QStringLiteral("Default (CLI setting)");
    case ClaudeModel::sonnet: return QStringLiteral("Sonnet");
    case ClaudeModel::opus: return QStringLiteral("Opus");
    case ClaudeModel::haiku: return QStringLiteral("Haiku");
  }
  return {};
}

// Shared by the option list in buildHistory and the current entry in updateHistory, for the same
// reason as modelLabel.
QString AskSettings::retentionLabel(ChatRetention retention) {
  switch (retention) {
    case ChatRetention::forever: return QStringLiteral("Keep forever");
    case ChatRetention::days90: return QStringLiteral("90 days");
    case ChatRetention::days30: return QStringLiteral("30 days");
  }
  return {};
}

// The whole seconds; a value that is not a finite number shows the default limit's caption
// rather than a garbled one.
QString AskSettings::timeoutCaption(double seconds) {
  // This test must come before the cast, because converting NaN or infinity to an integer is
  // undefined in C++. The fraction is cut, not rounded: 89.9 becomes 89 and reads "89 s".
  if (!std::isfinite(seconds)) seconds = AskStore::kDefaultTimeout;
  return QString::number(static_cast<qint64>(std::trunc(seconds))) + QStringLiteral(" s");
}

// Only a count of 1 takes the singular; an empty history reads "0 chats on this computer."
QString AskSettings::savedChatsText(qsizetype count) {
  if (count == 1) return QStringLiteral("1 chat on this computer.");
  return QString::number(count) + QStringLiteral(" chats on this computer.");
}

// Hooks the caller left empty get their defaults before anything is built, so the click handlers
// can call them without a check. The sections appear in the order of the addSection calls. The
// closing update calls need every section in place: updateChoice alone reaches the Codex warning,
// the model section, the snapshot rows, the consent row and the bottom note.
AskSettings::AskSettings(AskStore& ask, AskSettingsHooks hooks, QWidget* parent)
    : SettingsPage(720, parent), m_ask(ask), m_hooks(std::move(hooks)) {
  if (!m_hooks.chooseFile) m_hooks.chooseFile = AskSettingsDialogs::chooseExecutable;
  if (!m_hooks.clearHistory)
    m_hooks.clearHistory = [this](QWidget* parent) {
      // The chats sidebar's sheet: counts, the pinned checkbox, Cancel as the default.
      auto* sheet = new ClearHistorySheet(m_ask, parent);
      // No pointer to the sheet is kept here, so it has to delete itself when it closes. The
      // saved-chats row learns of a cleared history through chatsChanged, not from this hook.
      sheet->setAttribute(Qt::WA_DeleteOnClose);
      sheet->open();
    };

  addSection(buildProvider());

  // Created whatever the back-end is and then only shown or hidden by updateChoice, so a change of
  // choice never has to insert a section in the middle of the page.
  m_codexWarning = new Callout(
      QStringLiteral("exclamationmark.triangle"), QStringLiteral("Codex can run commands on this computer"),
      QStringLiteral("Its shell tool can't be switched off. Even in the read-only sandbox it can run commands and read "
                     "any file you can, such as SSH keys or browser data, and include them in a request. Use Claude "
                     "unless you trust Codex with that access."),
      Theme::danger(), true, content());
  m_switchToClaude = new SettingsButton(QStringLiteral("Switch to Claude"));
  auto* switchHolder = new QWidget;
  auto* switchLine = new QVBoxLayout(switchHolder);
  switchLine->setContentsMargins(0, 6, 0, 0);
  switchLine->addWidget(m_switchToClaude, 0, Qt::AlignLeft);
  m_codexWarning->addAction(switchHolder);
  // Leaving Codex needs no confirmation, so the button goes straight to the store; the warning
  // around it disappears when backendChoiceChanged reaches updateChoice.
  connect(m_switchToClaude, &QAbstractButton::clicked, this, [this] { m_ask.setBackendChoice(AskBackendChoice::claude); });
  addSection(m_codexWarning);

  // Added empty to hold its place in the order; updateModel fills it, first through the
  // updateChoice call at the end of this constructor.
  m_modelSection = new SettingsSection(QStringLiteral("Model"), content());
  addSection(m_modelSection);
  addSection(buildSnapshot());
  addSection(buildBehavior());
  addSection(buildHistory());

  const BottomNote note = bottomNoteOf(m_ask.backendChoice());
  m_bottomNote = new Callout(note.symbol, note.title, note.text, note.tint, false, content());
  addSection(m_bottomNote);

  // The update methods take nothing from the signals and read the store afresh, so running one
  // twice for the same change gives the same result. That is the case for updateConsent, which a
  // change of back-end reaches both directly and through updateChoice.
  connect(&m_ask, &AskStore::backendChoiceChanged, this, &AskSettings::updateChoice);
  connect(&m_ask, &AskStore::claudeModelChanged, this, &AskSettings::updateModel);
  connect(&m_ask, &AskStore::codexModelChanged, this, &AskSettings::updateModel);
  connect(&m_ask, &AskStore::sectionsChanged, this, &AskSettings::updateSnapshot);
  connect(&m_ask, &AskStore::isDetectingChanged, this, &AskSettings::updateDetecting);
  connect(&m_ask, &AskStore::hasConsentChanged, this, &AskSettings::updateConsent);
  connect(&m_ask, &AskStore::backendChoiceChanged, this, &AskSettings::updateConsent);
  connect(&m_ask, &AskStore::consentDateChanged, this, &AskSettings::updateConsent);
  connect(&m_ask, &AskStore::chatsChanged, this, &AskSettings::updateHistory);
  connect(&m_ask, &AskStore::retentionChanged, this, &AskSettings::updateHistory);
  connect(&m_ask, &AskStore::timeoutChanged, this, [this] { m_timeout->setValue(m_ask.timeout()); });

  // Connecting does not replay earlier signals, so the first state is fetched here. updateChoice
  // also covers the model, snapshot and consent parts. The timeout needs no call, as buildBehavior
  // has already set it.
  updateChoice();
  updateDetecting();
  updateConsent();
  updateHistory();
}

void AskSettings::showEvent(QShowEvent* event) {
  SettingsPage::showEvent(event);
  // Detection waits until the page is first shown. Once the store lists a result, showing the page
  // again does not repeat it; while the list is empty, each showing asks again.
  if (m_ask.detected().isEmpty()) m_ask.detectProviders();
}

// The cards only report clicks: select and locate decide what happens to the store. All have the
// same stretch factor, so they share the spare width evenly.
QWidget* AskSettings::buildProvider() {
  auto* section = new SettingsSection(QStringLiteral("Provider"), content());
  auto* row = new QWidget(section);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  for (AskBackendChoice choice : allAskBackendChoices()) {
    // The callback copies `choice`, because the loop variable is gone by the time a card calls it.
    auto* card = new ProviderCard(
        choice, m_ask, [this, choice] { select(choice); }, [this](AskBackend tool) { locate(tool); }, row);
    m_cards.append(card);
    line->addWidget(card, 1);
  }
  section->setContent(row);
  m_redetect = new SettingsButton(QStringLiteral("Re-detect"));
  connect(m_redetect, &QAbstractButton::clicked, this, &AskSettings::redetect);
  section->setTrailing(m_redetect);
  return section;
}

QWidget* AskSettings::buildSnapshot() {
  m_snapshotSection = new SettingsSection(QStringLiteral("Snapshot"), content());
  auto* group = new SettingsGroup(m_snapshotSection);
  for (const SnapshotField& field : snapshotFields()) {
    auto* row = new SnapshotRow(field.title, field.helper, group);
    const auto member = field.field;
    // The click changes only the store; the row's own state follows when sectionsChanged leads to
    // updateSnapshot.
    connect(row, &QAbstractButton::clicked, this, [this, member] { flipSection(member); });
    m_snapshotRows.append(row);
    group->add(row);
    // The divider follows the last row as well, because the "Never sent" line comes next in the
    // same group.
    group->addDivider();
  }
  auto* never = new QWidget(group);
  // A plain child widget lets its parent show through; with this set, Qt fills it with the
  // palette's Window colour, which is replaced below.
  never->setAutoFillBackground(true);
  QPalette palette = never->palette();
  palette.setColor(QPalette::Window, Theme::bgRowAlt());
  never->setPalette(palette);
  auto* neverLine = new QHBoxLayout(never);
  neverLine->setContentsMargins(14, 9, 14, 9);
  neverLine->setSpacing(10);
  neverLine->addWidget(new SymbolView(QStringLiteral("lock"), Theme::textTertiary(), 11.5, never));
  neverLine->addWidget(SettingsHelper::label(
      QStringLiteral("Never sent: command-line arguments, environment variables, open files."), Fonts::system(11.5),
      Theme::textSecondary(), never));
  neverLine->addStretch(1);
  group->add(never);
  m_snapshotSection->setContent(group);
  return m_snapshotSection;
}

QWidget* AskSettings::buildBehavior() {
  auto* section = new SettingsSection(QStringLiteral("Behavior"), content());
  auto* group = new SettingsGroup(section);
  auto* timeoutRow =
      new SettingsRow(QStringLiteral("Response timeout"), QStringLiteral("Stop waiting for the CLI after this long."));
  m_timeout = new SettingsStepper(15, 600, 15, &AskSettings::timeoutCaption, timeoutRow);
  // Set before valueEdited is connected, so filling in the stored timeout cannot be taken for an
  // edit and written back.
  m_timeout->setValue(m_ask.timeout());
  connect(m_timeout, &SettingsStepper::valueEdited, this, [this](double value) { m_ask.setTimeout(value); });
  timeoutRow->addControl(m_timeout);
  auto* explainRow = new SettingsRow(QStringLiteral("Use for Explain"),
                                     QStringLiteral("Explain in the inspector uses the same provider and model."));
  m_explain = new SettingsSwitch(explainRow);
  explainRow->addControl(m_explain);
  // The helper gets the getter, the setter and the change signal together, which is why none of
  // the update methods touches this switch.
  bindSwitch(m_explain, &m_ask, &AskStore::useForExplain, &AskStore::setUseForExplain, &AskStore::useForExplainChanged);
  group->add(timeoutRow);
  group->addDivider();
  group->add(explainRow);
  group->addDivider();
  group->add(buildConsentRow());
  section->setContent(group);
  return section;
}

// The badge and the helper text start empty, and the button's enabled state is left open.
// updateConsent fills in all three, so it must run once after this row is built.
QWidget* AskSettings::buildConsentRow() {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(14, 10, 14, 10);
  line->setSpacing(16);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(6);
  titleLine->addWidget(SettingsHelper::label(QStringLiteral("Consent"), Fonts::system(13), Theme::textPrimary(), row));
  m_consentBadge = new Badge(QString(), Theme::textSecondary(), row);
  titleLine->addWidget(m_consentBadge);
  titleLine->addStretch(1);
  column->addLayout(titleLine);
  m_consentHelper = new SettingsHelper(QString(), Theme::textTertiary(), 11.5, row);
  column->addWidget(m_consentHelper);
  line->addLayout(column, 1);
  m_forget = new SettingsButton(QStringLiteral("Forget Consent"));
  connect(m_forget, &QAbstractButton::clicked, this, [this] { m_ask.revokeConsent(); });
  line->addWidget(m_forget);
  return row;
}

QWidget* AskSettings::buildHistory() {
  auto* section = new SettingsSection(QStringLiteral("History"), content());
  section->setFootnote(QStringLiteral(
      "Chats are saved on this computer only. Pinned chats are always kept; older ones are removed when Quorvane starts."));
  auto* group = new SettingsGroup(section);
  auto* retentionRow = new SettingsRow(QStringLiteral("Chat history"), QStringLiteral("How long unpinned chats are kept."));
  QList<SettingsPopup::Option> options;
  // Each option carries its enumerator as an int in a QVariant, and the handler below casts it
  // back. updateHistory has to pass the current value in the same form.
  for (ChatRetention retention : allChatRetentions())
    options.append({retentionLabel(retention), QVariant::fromValue(static_cast<int>(retention))});
  m_retention = new SettingsPopup(options, retentionRow);
  connect(m_retention, &SettingsPopup::chosen, this,
          [this](const QVariant& value) { m_ask.setRetention(static_cast<ChatRetention>(value.toInt())); });
  retentionRow->addControl(m_retention);
  m_savedChats = new SettingsRow(QStringLiteral("Saved chats"), QString());
  m_clear = new SettingsButton(QStringLiteral("Clear History\u2026"));
  // The constructor has given this hook a default before building, so it can be called without a
  // test.
  connect(m_clear, &QAbstractButton::clicked, this, [this] { m_hooks.clearHistory(this); });
  m_savedChats->addControl(m_clear);
  group->add(retentionRow);
  group->addDivider();
  group->add(m_savedChats);
  section->setContent(group);
  return section;
}

// Returns null when no card was made for `choice`, so a caller has to check the result.
ProviderCard* AskSettings::card(AskBackendChoice choice) const {
  for (ProviderCard* card : m_cards)
    if (card->choice() == choice) return card;
  return nullptr;
}

// Pressing the present choice does nothing, so the sheet does not appear for someone already on
// Codex. Other back-ends take effect at once, while Codex waits for the sheet's answer and the
// store keeps the earlier choice until then. Keep sets Claude whatever was chosen before: from the
// on-device model, pressing Codex and then Keep ends on Claude, whereas Escape stays on the
// on-device model.
void AskSettings::select(AskBackendChoice choice) {
  if (choice == m_ask.backendChoice()) return;
  if (choice != AskBackendChoice::codex) {
    m_ask.setBackendChoice(choice);
    return;
  }
  // A set pointer means the sheet is still open, so a second press does not stack another on top.
  if (m_confirmation) return;
  m_confirmation = new CodexConfirmation(this);
  m_confirmation->setWindowModality(Qt::WindowModal);
  // Only the two buttons choose; Escape or closing the sheet leaves the earlier choice.
  connect(m_confirmation, &QDialog::finished, this, [this](int result) {
    // The sheet is still emitting `finished` here, so its deletion is left to the event loop. The
    // pointer is cleared before the store changes, so code that runs on that change already finds
    // no open sheet.
    if (m_confirmation) m_confirmation->deleteLater();
    m_confirmation = nullptr;
    if (result == CodexConfirmation::Keep) m_ask.setBackendChoice(AskBackendChoice::claude);
    else if (result == CodexConfirmation::Use) m_ask.setBackendChoice(AskBackendChoice::codex);
  });
  // open() returns at once; the rest of the choice happens in the handler above.
  m_confirmation->open();
}

// The file dialog starts in the first searched location that is an existing folder, or at the root
// if none is. With two missing folders ahead of an existing third, it starts in the third.
void AskSettings::locate(AskBackend tool) {
  QString start = QDir::rootPath();
  for (const QString& folder : m_ask.searchedLocations()) {
    if (QFileInfo(folder).isDir()) {
      start = folder;
      break;
    }
  }
  const std::optional<QString> chosen =
      m_hooks.chooseFile(this, QStringLiteral("Locate the ") + toRaw(tool) + QStringLiteral(" CLI"), start);
  // The test for a value must stand first, since the second one dereferences it. Without a choice,
  // or with a file that is not executable, the store keeps the path it had.
  if (!chosen || !AskTools::isExecutableFile(*chosen)) return;
  m_ask.setCustomPath(*chosen, tool);
}

// Unlike showEvent, this detects again even when results are there. Forgetting comes first, so
// that the new run does not start from what an earlier one left.
void AskSettings::redetect() {
  m_ask.forgetResolved();
  m_ask.forgetVersions();
  m_ask.detectProviders();
}

// Flips one flag in a copy and hands the whole set back, so the change goes through the store's
// setter and the other flags travel along unchanged. With `&SnapshotSections::ports` and ports on,
// the store gets the same set with ports off.
void AskSettings::flipSection(bool SnapshotSections::*field) {
  SnapshotSections sections = m_ask.sections();
  sections.*field = !(sections.*field);
  m_ask.setSections(sections);
}

// Everything on the page that depends on the back-end and is refreshed by this class hangs on this
// method, so a new part of that kind needs a call here.
void AskSettings::updateChoice() {
  const AskBackendChoice choice = m_ask.backendChoice();
  m_codexWarning->setVisible(choice == AskBackendChoice::codex);
  const BottomNote note = bottomNoteOf(choice);
  m_bottomNote->set(note.symbol, note.title, note.text, note.tint);
  updateModel();
  updateSnapshot();
  updateConsent();
}

// Works in two stages: the first swaps the whole row when the back-end is not the one it was built
// for, the second copies the store's model into whichever control exists. The second runs on every
// call, so a fresh row gets its value in the same pass.
void AskSettings::updateModel() {
  const AskBackendChoice choice = m_ask.backendChoice();
  const QString kind = toRaw(choice);
  // The row is rebuilt only when the back-end changes; a model change updates it in place.
  if (!m_modelRow || m_modelRow->property("choice").toString() != kind) {
    // Both controls belong to the row being replaced. Clearing them first keeps the lines at the
    // end from writing to a control that is on its way out, and leaves both null for the on-device
    // model, which has neither.
    m_claudePopup = nullptr;
    m_codexField = nullptr;
    auto* group = new SettingsGroup;
    switch (choice) {
      case AskBackendChoice::apple:
        m_modelSection->setFootnote(QStringLiteral("Not available on Linux: it has no on-device model."));
        m_modelRow = new SettingsRow(QStringLiteral("On-device model"),
                                     QStringLiteral("Linux has no on-device model, so there's nothing to choose."));
        m_modelRow->addControl(onDeviceChip());
        break;
      case AskBackendChoice::claude: {
        m_modelSection->setFootnote(QStringLiteral(
            "Passed to the CLI as --model. Default keeps whatever the CLI is configured to use."));
        m_modelRow = new SettingsRow(QStringLiteral("Claude model"), QStringLiteral("Default, Sonnet, Opus or Haiku."));
        QList<SettingsPopup::Option> options;
        for (ClaudeModel model : allClaudeModels())
          options.append({modelLabel(model), QVariant::fromValue(static_cast<int>(model))});
        m_claudePopup = new SettingsPopup(options, m_modelRow);
        connect(m_claudePopup, &SettingsPopup::chosen, this,
                [this](const QVariant& value) { m_ask.setClaudeModel(static_cast<ClaudeModel>(value.toInt())); });
        m_modelRow->addControl(m_claudePopup);
        break;
      }
      case AskBackendChoice::codex: {
        m_modelSection->setFootnote(QStringLiteral(
            "Passed to the CLI as --model. Default keeps whatever the CLI is configured to use."));
        m_modelRow = new SettingsRow(QStringLiteral("Codex model"),
                                     QStringLiteral("Any model your Codex CLI supports. Leave empty for the default."));
        m_codexField = new QLineEdit(m_modelRow);
        m_codexField->setPlaceholderText(QStringLiteral("Default (CLI setting)"));
        m_codexField->setFont(Fonts::monospaced(12));
        m_codexField->setFixedSize(200, 22);
        m_codexField->setFrame(false);
        m_codexField->setTextMargins(4, 0, 4, 0);
        m_codexField->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; }")
                .arg(Theme::bgElevated().name(), Theme::textPrimary().name(), SettingsTheme::controlStroke().name()));
        QPalette palette = m_codexField->palette();
        palette.setColor(QPalette::PlaceholderText, Theme::textTertiary());
        m_codexField->setPalette(palette);
        // textEdited reports only the user's typing, not setText, so the refresh at the end of
        // this method does not come back to the store as an edit.
        connect(m_codexField, &QLineEdit::textEdited, this, [this](const QString& text) { m_ask.setCodexModel(text); });
        m_modelRow->addControl(m_codexField);
        break;
      }
    }
    // Records which back-end the row was built for; the test above compares it on the next call.
    m_modelRow->setProperty("choice", kind);
    group->add(m_modelRow);
    // The section's present group is remembered in a dynamic property, which is empty on the first
    // build. The old group is hidden and detached before the new one goes in, so the two never
    // show together, and is deleted later by the event loop.
    if (QWidget* old = m_modelSection->property("group").value<QWidget*>()) {
      old->hide();
      old->setParent(nullptr);
      old->deleteLater();
    }
    m_modelSection->setProperty("group", QVariant::fromValue<QWidget*>(group));
    m_modelSection->setContent(group);
  }
  if (m_claudePopup)
    m_claudePopup->setCurrent(modelLabel(m_ask.claudeModel()), QVariant::fromValue(static_cast<int>(m_ask.claudeModel())));
  // setText moves the cursor to the end. Typing in the middle of the name comes back here through
  // codexModelChanged, and without the comparison each key press would throw the cursor out of
  // place.
  if (m_codexField && m_codexField->text() != m_ask.codexModel()) m_codexField->setText(m_ask.codexModel());
}

// Only the footnote depends on the back-end. The rows show the same stored flags for every choice,
// so switching back-ends leaves them as they were.
void AskSettings::updateSnapshot() {
  m_snapshotSection->setFootnote(m_ask.backendChoice() == AskBackendChoice::apple
                                     ? QStringLiteral("The snapshot stays on this computer. Rows are cut to fit the on-device model.")
                                     : QStringLiteral("You see the full snapshot before the first question is sent."));
  const SnapshotSections sections = m_ask.sections();
  for (int i = 0; i < m_snapshotRows.size(); ++i) m_snapshotRows[i]->setOn(sections.*(snapshotFields()[i].field));
}

void AskSettings::updateDetecting() {
  const bool detecting = m_ask.isDetecting();
  m_redetect->setText(detecting ? QStringLiteral("Detecting\u2026") : QStringLiteral("Re-detect"));
  // The two captions differ in length, so the layout has to ask for the button's size again.
  m_redetect->updateGeometry();
  // As root detection never runs.
  m_redetect->setVisible(!m_ask.isAdministrator());
  // Off while detection runs, so that a second click cannot start another run on top of it.
  m_redetect->setEnabled(!detecting);
}

// The order of the tests matters: each return rules out a case for the lines below it, and the
// last one may dereference the date only because the line before has handled its absence.
QString AskSettings::consentHelper() const {
  if (!commandLineBackend(m_ask.backendChoice()))
    return QStringLiteral("The on-device model sends nothing off this computer, so it needs no consent.");
  if (!m_ask.hasConsent()) return QStringLiteral("Ask shows the snapshot and asks before the first question is sent.");
  if (!m_ask.consentDate()) return QStringLiteral("Given. Ask asks again after you forget it.");
  return QStringLiteral("Given on ") + SettingsFormat::day(m_ask.consentDate()->toDateTime()) +
         QStringLiteral(". Ask asks again after you forget it.");
}

void AskSettings::updateConsent() {
  // Consent is to sending the snapshot to a command-line tool's vendor; the on-device model has
  // none to grant or forget.
  const bool needed = commandLineBackend(m_ask.backendChoice()).has_value();
  // Stored consent can outlast a switch to the on-device model. Then `needed` is false, so `has`
  // is false too: the badge reads "Not needed" and Forget is disabled, although the store still
  // holds the consent.
  const bool has = needed && m_ask.hasConsent();
  m_consentBadge->set(!needed ? QStringLiteral("Not needed") : has ? QStringLiteral("Granted") : QStringLiteral("Not given"),
                      has ? Theme::accent() : Theme::textSecondary());
  m_consentHelper->setText(consentHelper());
  m_forget->setEnabled(has);
}

void AskSettings::updateHistory() {
  const ChatRetention retention = m_ask.retention();
  m_retention->setCurrent(retentionLabel(retention), QVariant::fromValue(static_cast<int>(retention)));
  m_savedChats->setHelper(savedChatsText(m_ask.chats().size()));
  // With no chats there is nothing to clear, so the button is off until chatsChanged brings one.
  m_clear->setEnabled(!m_ask.chats().isEmpty());
}
