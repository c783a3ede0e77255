#pragma once

#include <QDialog>
#include <functional>

#include "models/AskBackend.h"

class LinkButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShortcut;

// Asks, before a question first goes to a command-line tool, whether a snapshot of the machine
// may go to the tool's vendor, and shows exactly the snapshot that would go. Window-modal; it
// never closes itself: both answers go to the view, which closes it. Return sends only when it
// is pressed while the sheet is open, never on a held key's repeats.
class ConsentSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 540;

  ConsentSheet(AskBackend backend, const QString& snapshot, std::function<void()> onAllow,
               std::function<void()> onCancel, QWidget* parent = nullptr);

  AskBackend backend() const { return m_backend; }
  const QString& snapshot() const { return m_snapshot; }
  bool isPreviewShown() const;
  void setPreviewShown(bool shown);
  QString disclosureText() const;
  bool showsWarning() const;
  LinkButton* previewToggle() const { return m_toggle; }
  QPlainTextEdit* preview() const { return m_preview; }
  QPushButton* allowButton() const { return m_allow; }
  QPushButton* cancelButton() const { return m_cancel; }

  // The disclosure with the command name as code, from escaped pieces.
  static QString disclosureHtml(AskBackend backend);

 public Q_SLOTS:
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AskBackend m_backend;
  QString m_snapshot;
  std::function<void()> m_onAllow;
  std::function<void()> m_onCancel;
  QLabel* m_disclosure = nullptr;
  QLabel* m_warning = nullptr;
  LinkButton* m_toggle = nullptr;
  QPlainTextEdit* m_preview = nullptr;
  QPushButton* m_allow = nullptr;
  QPushButton* m_cancel = nullptr;
};
