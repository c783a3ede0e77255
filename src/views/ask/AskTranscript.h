#pragma once

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <functional>

#include "models/ChatMessage.h"
#include "viewmodels/AskStore.h"

class AskStore;
class AskThinkingView;
class ProcessListViewModel;
class QPropertyAnimation;
class QVBoxLayout;

// The selected chat's conversation: questions as bubbles at the trailing side, answers and
// failures as answer views, the progress card while a question is out, kept scrolled to the foot
// as the conversation grows.
class AskTranscript : public QScrollArea {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<QString()> snapshot;
    std::function<QString()> counts;
    std::function<void(const QUrl&)> openLink;
  };
  static constexpr int kMaxWidth = 760;
  static constexpr int kLeadingRoom = 120;
  static constexpr int kPillMinWidth = 420;
  static constexpr int kGlideMs = 200;

  AskTranscript(AskStore& store, ProcessListViewModel& model, Hooks hooks, QWidget* parent = nullptr);

  void sync();
  AskThinkingView* thinkingView() const { return m_thinking; }
  // The row widgets in order.
  QList<QWidget*> rows() const;
  bool isAtFoot() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Row {
    ChatMessage message;
    bool canRetry = false;
    QPointer<QWidget> widget;
  };
  QWidget* makeRow(const ChatMessage& message, bool canRetry);
  QWidget* userPill(const QString& text);
  // At once when the transcript appears; with a short ease-out after a change.
  void scrollToFoot(bool animated);
  void drop(QWidget* widget);

  AskStore& m_store;
  ProcessListViewModel& m_model;
  Hooks m_hooks;
  QVBoxLayout* m_column = nullptr;
  QList<Row> m_rows;
  AskThinkingView* m_thinking = nullptr;
  QPropertyAnimation* m_glide = nullptr;
  AskInFlight m_thinkingFlight;
  bool m_followFoot = false;
  bool m_wasSending = false;
};
