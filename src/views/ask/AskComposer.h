#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class AskBoxButton;
class AskStore;
class KeyCap;
class QBoxLayout;
class QLabel;
class QShortcut;

// The question entry at the foot of the Ask view: an editor that grows to six lines, the chip
// of what is sent, the chip of who answers, Send or Stop, and under the card the line that says
// where a question goes. Return sends, Shift+Return breaks the line, Escape stops an answer.
class AskComposer : public QWidget {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<QString()> snapshot;        // built when the question goes out
    std::function<QString()> counts;          // what the snapshot holds, in words
    std::function<bool()> showsConversation;  // the view shows a chat's turns
    std::function<void()> openSettings;       // Settings on the Ask page
  };
  static constexpr int kMaxLines = 6;

  AskComposer(AskStore& store, Hooks hooks, QWidget* parent = nullptr);

  void sync();
  bool canSend() const;
  // Sends the draft when it can go out; the draft is cleared first.
  void submit();
  QString draft() const;
  void setDraft(const QString& text);
  void focusEditor();

  bool isCompact() const { return m_compact; }
  QString placeholderText() const;
  // Empty while the line is hidden.
  QString privacyText() const;
  QPlainTextEdit* editor() const { return m_editor; }
  AskBoxButton* contextChip() const { return m_contextChip; }
  AskBoxButton* providerChip() const { return m_providerChip; }
  QLabel* providerName() const { return m_providerName; }
  AskBoxButton* sendButton() const { return m_send; }
  AskBoxButton* stopButton() const { return m_stop; }
  QWidget* sendHint() const { return m_hint; }
  KeyCap* compactCap() const { return m_compactCap; }
  QLabel* countsLabel() const { return m_counts; }

 Q_SIGNALS:
  // A question left the editor for the store (it may then wait for consent).
  void submitted(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void stop();
  void fitEditor();
  void place(bool compact);

  AskStore& m_store;
  Hooks m_hooks;
  bool m_compact = false;
  bool m_placed = false;
  QWidget* m_card = nullptr;
  QBoxLayout* m_top = nullptr;
  QBoxLayout* m_bottom = nullptr;
  QPlainTextEdit* m_editor = nullptr;
  AskBoxButton* m_contextChip = nullptr;
  QWidget* m_checkBox = nullptr;
  QLabel* m_chipTitle = nullptr;
  QLabel* m_counts = nullptr;
  AskBoxButton* m_providerChip = nullptr;
  QWidget* m_providerDot = nullptr;
  QLabel* m_providerName = nullptr;
  QWidget* m_hint = nullptr;
  KeyCap* m_compactCap = nullptr;
  AskBoxButton* m_send = nullptr;
  AskBoxButton* m_stop = nullptr;
  QWidget* m_sendSymbol = nullptr;
  QLabel* m_privacy = nullptr;
  QShortcut* m_escape = nullptr;
};
