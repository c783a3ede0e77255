#pragma once

#include <QDialog>

class SettingsButton;

// The sheet shown before Codex is chosen. "Keep Claude" (the default, pressed by Return) and
// "Use Codex Anyway" each finish with their own result; Escape or closing finishes with
// Rejected, which leaves the earlier choice in force.
class CodexConfirmation : public QDialog {
  Q_OBJECT
 public:
  enum Result { Keep = 2, Use = 3 };

  explicit CodexConfirmation(QWidget* parent = nullptr);

  SettingsButton* keepButton() const { return m_keep; }
  SettingsButton* useButton() const { return m_use; }

 private:
  SettingsButton* m_keep;
  SettingsButton* m_use;
};
