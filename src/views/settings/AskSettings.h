#pragma once

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

#include "models/AskBackend.h"
#include "models/ChatRetention.h"
#include "views/settings/CodexConfirmation.h"
#include "views/settings/SettingsPage.h"

class AskStore;
class Badge;
class Callout;
class ProviderCard;
class QLineEdit;
class SettingsButton;
class SettingsHelper;
class SettingsPopup;
class SettingsRow;
class SettingsSection;
class SettingsStepper;
class SettingsSwitch;
class SnapshotRow;
struct SnapshotSections;

// What the Ask & AI page asks of the desktop: a file chooser for Locate and the clear-history
// confirmation.
struct AskSettingsHooks {
  // The chosen file, or nothing when the user cancelled.
  std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& startFolder)> chooseFile;
  // Presents the clear-history confirmation over the page.
  std::function<void(QWidget* parent)> clearHistory;
};

// The Ask & AI page: the provider cards, the model, the snapshot sections, the answer time
// limit, Explain, consent, and chat retention and history.
class AskSettings : public SettingsPage {
  Q_OBJECT
 public:
  AskSettings(AskStore& ask, AskSettingsHooks hooks = {}, QWidget* parent = nullptr);

  // A provider card was clicked: Codex goes through the confirmation, the others take effect.
  void select(AskBackendChoice choice);
  // Lets the user pick a tool's executable; only an executable regular file is kept.
  void locate(AskBackend tool);

  static QString modelLabel(ClaudeModel model);
  static QString retentionLabel(ChatRetention retention);
  static QString timeoutCaption(double seconds);
  static QString savedChatsText(qsizetype count);
  QString consentHelper() const;

  ProviderCard* card(AskBackendChoice choice) const;
  SettingsButton* redetectButton() const { return m_redetect; }
  Callout* codexWarning() const { return m_codexWarning; }
  SettingsButton* switchToClaudeButton() const { return m_switchToClaude; }
  SettingsSection* modelSection() const { return m_modelSection; }
  SettingsRow* modelRow() const { return m_modelRow; }
  SettingsPopup* claudeModelPopup() const { return m_claudePopup; }
  QLineEdit* codexModelField() const { return m_codexField; }
  SettingsSection* snapshotSection() const { return m_snapshotSection; }
  QList<SnapshotRow*> snapshotRows() const { return m_snapshotRows; }
  SettingsStepper* timeoutStepper() const { return m_timeout; }
  SettingsSwitch* explainSwitch() const { return m_explain; }
  Badge* consentBadge() const { return m_consentBadge; }
  SettingsHelper* consentHelperLabel() const { return m_consentHelper; }
  SettingsButton* forgetConsentButton() const { return m_forget; }
  SettingsPopup* retentionPopup() const { return m_retention; }
  SettingsRow* savedChatsRow() const { return m_savedChats; }
  SettingsButton* clearHistoryButton() const { return m_clear; }
  Callout* bottomNote() const { return m_bottomNote; }
  // The Codex confirmation while it is shown.
  CodexConfirmation* codexConfirmation() const { return m_confirmation; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildProvider();
  QWidget* buildSnapshot();
  QWidget* buildBehavior();
  QWidget* buildConsentRow();
  QWidget* buildHistory();
  void redetect();
  void updateChoice();
  void updateModel();
  void updateSnapshot();
  void updateDetecting();
  void updateConsent();
  void updateHistory();
  void flipSection(bool SnapshotSections::*field);

  AskStore& m_ask;
  AskSettingsHooks m_hooks;
  QList<ProviderCard*> m_cards;
  SettingsButton* m_redetect;
  Callout* m_codexWarning;
  SettingsButton* m_switchToClaude;
  SettingsSection* m_modelSection;
  SettingsRow* m_modelRow = nullptr;
  SettingsPopup* m_claudePopup = nullptr;
  QLineEdit* m_codexField = nullptr;
  SettingsSection* m_snapshotSection;
  QList<SnapshotRow*> m_snapshotRows;
  SettingsStepper* m_timeout;
  SettingsSwitch* m_explain;
  Badge* m_consentBadge;
  SettingsHelper* m_consentHelper;
  SettingsButton* m_forget;
  SettingsPopup* m_retention;
  SettingsRow* m_savedChats;
  SettingsButton* m_clear;
  Callout* m_bottomNote;
  QPointer<CodexConfirmation> m_confirmation;
};
