#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/AskBlock.h"
#include "views/ask/AskAnswerParts.h"
#include "views/ask/AskBlockChunk.h"
#include "views/ask/AskLiveContext.h"
#include "views/ask/AskSheet.h"
#include "views/ask/AskSliced.h"
#include "views/kit/DeferredRefresh.h"

class AskSheetBand;

// One assistant answer drawn from its markup: prose with inline Markdown and chips, headings,
// lists, code, tables and live markers. The answer is parsed once per text; after each refresh of
// the store only the live parts (chip names, cards, tables, widgets) are updated. Chip links open
// the main window, https links go to `external`, every other link is dropped.
// Its cost is bounded by what it shows: consecutive paragraphs, headings and lists share one text
// view of at most kSheetChars characters (a longer one goes on in the next), a table or code block
// is one view (made a slice of rows or lines per step), and only the first kLiveMarkers markers
// are live cards, tables or widgets; later ones are chips. A long answer keeps laid out only its
// text near the viewport of the scroll area it is in (AskSheetBand). The views stand in runs
// (AskBlockChunk), so that a new one lays out only its run and the column of runs; an answer of
// many blocks parks its far runs of small blocks too, keeping only their parts. Once shown, such
// an answer begins its runs of prose, tables and code made in one view each parked, at an
// estimate of their height from their text, and makes their views only as they come near.
class AskMarkdownView : public QWidget {
  Q_OBJECT
 public:
  // In turns: the blocks' views are made by `makeMore`, a few at a time, so that a long answer
  // need not hold the GUI thread for a whole frame; a long answer is read on a worker first.
  enum class Making { atOnce, inTurns };

  AskMarkdownView(const QString& text, ProcessListViewModel& store, const std::optional<QString>& snapshot,
                  std::function<void(const QUrl&)> external = {}, Making making = Making::atOnce,
                  QWidget* parent = nullptr);
  ~AskMarkdownView() override;

  static constexpr qsizetype kSheetChars = AskAnswerParts::kSheetChars;
  static constexpr qsizetype kParagraphCost = AskAnswerParts::kParagraphCost;
  static constexpr int kLiveMarkers = AskAnswerParts::kLiveMarkers;
  // Made in turns, an answer longer than this is read away from the GUI thread.
  static constexpr qsizetype kReadHereChars = 32 * 1024;
  // An answer longer than this, or of more blocks, parks its text views far from the viewport.
  static constexpr qsizetype kParkChars = 64 * 1024;
  static constexpr qsizetype kParkBlocks = 64;

  // The answer's blocks, once read (the blocks themselves are not kept: their parts say it all).
  qsizetype blockCount() const { return m_blockCount; }
  // The views made so far and not parked, in order: a sheet of prose (AskProseText), a table, a
  // code block or a marker.
  QList<QWidget*> blockViews() const;
  // The runs the views stand in, in order.
  const QList<AskBlockChunk*>& chunks() const { return m_chunks; }
  // Whether the answer is still being read (on a worker); `answerRead` is emitted when it is.
  bool isReading() const { return m_reading != nullptr; }
  bool isComplete() const { return !m_reading && m_part >= m_parts.size() && !m_next.view && !m_growing; }
  // Makes the next views in order, at least one, until `deadline`; true once all are made. While
  // the answer is being read it makes none, unless the deadline is forever: then it waits.
  bool makeMore(QDeadlineTimer deadline);
  const AskLiveContext& context() const { return m_context; }

  // Updates every live part now.
  void refreshLive();

  QSize sizeHint() const override;

 Q_SIGNALS:
  void answerRead();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Reading;

  void adopt(AskAnswerParts parts);
  // A part's view; `sliced` is set to it when it is a table or code block.
  AskBlockChunk::Made view(AskAnswerPart part, AskSliced** sliced = nullptr);
  // Shows the next view at the foot, in the last run or a new one.
  void place();
  // A new run at the foot, shown when the answer is.
  AskBlockChunk* newChunk();
  // Puts the next parts that can wait into a run begun parked, made only as it comes near.
  void holdParts();

  // Live parts follow the store from the first one made.
  void follow();

  AskLiveContext m_context;
  qsizetype m_blockCount = 0;
  QList<AskAnswerPart> m_parts;
  QList<AskBlockChunk*> m_chunks;
  qsizetype m_part = 0;  // the next part not made
  std::unique_ptr<Reading> m_reading;
  AskBlockChunk::Made m_next;  // the next block's view, made and not yet shown
  AskAnswerPart m_nextPart;    // its part, kept when it is small
  qsizetype m_nextCost = -1;
  AskSliced* m_nextSliced = nullptr;  // m_next's table or code block
  AskSliced* m_growing = nullptr;     // a shown table or code block whose slices are still being made
  QList<AskLivePart*> m_live;  // the runs with live views
  DeferredRefresh m_deferred;
  bool m_dirty = false;  // the store changed since the live parts were last updated
  bool m_catchUp = false;
  bool m_following = false;
  AskSheetBand* m_band = nullptr;  // a long answer's, a child
};
