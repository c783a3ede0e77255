#pragma once

#include <QDeadlineTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "models/ChatMessage.h"

class LinkButton;
class AskMarkdownView;
class ProcessListViewModel;
class QScrollArea;

// One turn of a chat that is not the user's: an answer drawn from its markup, or a failure
// notice; under it a row that says where the answer came from, with "Context sent" (the snapshot
// that went out), "Copy" and "Retry".
class AskAnswerView : public QWidget {
  Q_OBJECT
 public:
  // Runs `work` after `ms` milliseconds unless `context` is gone; QTimer by default.
  using Later = std::function<void(int ms, QObject* context, std::function<void()> work)>;

  struct Options {
    std::function<void(const QUrl&)> external;  // where https links go; the desktop by default
    Later later;
    bool inTurns = false;  // the answer's blocks are made by makeMore
  };

  AskAnswerView(const ChatMessage& message, ProcessListViewModel& store, bool canRetry, std::function<void()> onRetry);
  AskAnswerView(const ChatMessage& message, ProcessListViewModel& store, bool canRetry, std::function<void()> onRetry,
                Options options, QWidget* parent = nullptr);

  // "Snapshot 14:03:27  ·  claude  ·  12.4s": the parts the turn has.
  static QString provenance(const ChatMessage& message);

  // Puts the answer's plain text on the clipboard and shows "Copied" for 1.5 seconds.
  void copy();

  // Made in turns: whether every block is made, and making more of them until `deadline`.
  bool isComplete() const;
  bool makeMore(QDeadlineTimer deadline);
  // Whether the answer is still being read away from the GUI thread; `answerRead` says when it is.
  bool isReading() const;

 Q_SIGNALS:
  void answerRead();

 public:

  const ChatMessage& message() const { return m_message; }
  bool isCopied() const { return m_copied; }
  bool isContextShown() const { return m_showContext; }
  AskMarkdownView* markdown() const { return m_markdown; }
  LinkButton* contextButton() const { return m_contextButton; }
  LinkButton* copyButton() const { return m_copyButton; }
  LinkButton* retryButton() const { return m_retryButton; }
  // The failure card's own retry button; none on answers or without retry.
  QWidget* failureRetryButton() const { return m_failureRetry; }
  QString provenanceText() const;
  // The context panel's text; empty while it was never opened.
  QString contextText() const;

 private:
  QWidget* failureCard(bool canRetry);
  QWidget* metaRow(bool canRetry);
  void setCopied(bool copied);
  void toggleContext();

  ChatMessage m_message;
  std::function<void()> m_onRetry;
  Later m_later;
  AskMarkdownView* m_markdown = nullptr;
  LinkButton* m_contextButton = nullptr;
  LinkButton* m_copyButton = nullptr;
  LinkButton* m_retryButton = nullptr;
  QWidget* m_failureRetry = nullptr;
  QWidget* m_provenance = nullptr;
  QWidget* m_contextPanel = nullptr;
  QString m_contextText;
  bool m_showContext = false;
  bool m_copied = false;
};
