#pragma once

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

#include "models/ChatMessage.h"
#include "viewmodels/AskStore.h"

class AskStore;
class AskThinkingView;
class ProcessListViewModel;
class QPropertyAnimation;
class QSpacerItem;
class QVBoxLayout;

// The selected chat's conversation: questions as bubbles at the trailing side, answers and
// failures as answer views, the progress card while a question is out, kept scrolled to the foot
// as the conversation grows. A row is built only when it comes within a viewport's height of the
// viewport; until then a space of its estimated height holds its place, and what the user sees
// does not move when a row above it is built at its true height. A built row stays built.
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
  // A turn of the event loop's share for making the blocks of answers near the viewport.
  static constexpr int kTurnMs = 3;
  // A row coming into sight is made whole when its answer is at most kWholeChars long; a longer
  // one gets kSightMs at once and goes on in turns.
  static constexpr qsizetype kWholeChars = 32 * 1024;
  static constexpr int kSightMs = 40;

  AskTranscript(AskStore& store, ProcessListViewModel& model, Hooks hooks, QWidget* parent = nullptr);

  void sync();
  AskThinkingView* thinkingView() const { return m_thinking; }
  // Why the chat's file was not read, shown in place of its turns; null when it was read.
  QWidget* unreadableView() const { return m_unreadable; }
  // The row widgets in order; a row not built yet is null.
  QList<QWidget*> rows() const;
  // The row at `index`, built now when it was not.
  QWidget* realise(qsizetype index);
  qsizetype builtRows() const;
  bool isAtFoot() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  struct Row {
    ChatMessage message;
    bool canRetry = false;
    QPointer<QWidget> widget;
    QSpacerItem* stand = nullptr;  // the place of a row not built, owned by the layout
    int estimateWidth = -1;
    int estimate = 0;
    QList<QPointer<QWidget>> tabStops;
  };
  // A row in sight and how far its top is from the viewport's.
  struct Anchor {
    QUuid id;
    int offset = 0;
  };
  QWidget* makeRow(const ChatMessage& message, bool canRetry);
  QWidget* userPill(const QString& text);
  QWidget* unreadableNotice(const QString& reason);
  // At once when the transcript appears; with a short ease-out after a change.
  void scrollToFoot(bool animated);
  void drop(QWidget* widget);

  int columnWidth() const;
  int estimate(Row& row);
  // Builds the rows in or near the viewport (at the foot while it is followed), keeping what is
  // in sight where it is.
  void realiseNearViewport(std::optional<Anchor> anchor = std::nullopt);
  std::optional<Anchor> topRow() const;
  // Scrolls so that the anchor's row is where it was.
  void keep(const Anchor& anchor);
  // Makes the row; a long answer is begun and made whole in later turns unless `whole`.
  void build(qsizetype index, bool whole);
  bool isComplete(qsizetype index) const;
  // Whether the row's answer is still being read on a worker.
  bool isWaiting(qsizetype index) const;
  // Makes the rest of the row (all of it when `whole`, else for up to kSightMs); true once complete.
  bool finish(qsizetype index, bool whole = true);
  void scheduleTurn();
  void makeInTurn();
  // Lays the rows out and gives the scroll bar its range now, not a few turns of the event loop later.
  void settle();
  QRect rowRect(qsizetype index) const;
  void placeInTabOrder(qsizetype index);
  qsizetype rowOf(const QWidget* widget) const;

  AskStore& m_store;
  ProcessListViewModel& m_model;
  Hooks m_hooks;
  QWidget* m_content = nullptr;
  QVBoxLayout* m_column = nullptr;
  QList<Row> m_rows;
  QUuid m_chat;
  AskThinkingView* m_thinking = nullptr;
  QWidget* m_unreadable = nullptr;
  QPropertyAnimation* m_glide = nullptr;
  AskInFlight m_thinkingFlight;
  bool m_followFoot = false;
  bool m_wasSending = false;
  bool m_realising = false;
  bool m_turnScheduled = false;
};
