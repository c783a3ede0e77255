#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/AskBlock.h"
#include "views/ask/AskLiveContext.h"
#include "views/ask/AskSheet.h"
#include "views/kit/DeferredRefresh.h"

class AskProseText;
class QVBoxLayout;

// One assistant answer drawn from its markup: prose with inline Markdown and chips, headings,
// lists, code, tables and live markers. The answer is parsed once per text; after each refresh of
// the store only the live parts (chip names, cards, tables, widgets) are updated. Chip links open
// the main window, https links go to `external`, every other link is dropped.
// Its cost is bounded by what it shows: consecutive paragraphs, headings and lists share one text
// view of at most kSheetChars characters (a longer one goes on in the next), a table is one view,
// and only the first kLiveMarkers markers are live cards, tables or widgets; later ones are chips.
class AskMarkdownView : public QWidget {
  Q_OBJECT
 public:
  // In turns: the blocks' views are made by `makeMore`, a few at a time, so that a long answer
  // need not hold the GUI thread for a whole frame.
  enum class Making { atOnce, inTurns };

  AskMarkdownView(const QString& text, ProcessListViewModel& store, const std::optional<QString>& snapshot,
                  std::function<void(const QUrl&)> external = {}, Making making = Making::atOnce,
                  QWidget* parent = nullptr);

  static constexpr qsizetype kSheetChars = 8000;
  static constexpr qsizetype kParagraphCost = 32;  // a paragraph counts as this many characters
  static constexpr int kLiveMarkers = 12;

  const QList<AskBlock>& blocks() const { return m_blocks; }
  // The views made so far, in order: a sheet of prose (AskProseText), a table, a code block or a marker.
  const QList<QWidget*>& blockViews() const { return m_views; }
  bool isComplete() const { return m_block >= m_blocks.size() && m_pendingAt >= m_pending.size() && !m_next; }
  // Makes the next views in order, at least one, until `deadline`; true once all are made.
  bool makeMore(QDeadlineTimer deadline);
  const AskLiveContext& context() const { return m_context; }

  // Updates every live part now.
  void refreshLive();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // A paragraph of the sheet being filled, and how far it was taken.
  struct Pending {
    AskSheet::Paragraph::Kind kind = AskSheet::Paragraph::Kind::text;
    QString source;  // inline Markdown, read when the sheet comes to it
    QString mark;
    int gapAbove = 0;
    std::optional<InlineText> text = std::nullopt;
    qsizetype run = 0;
    qsizetype at = 0;  // characters of `run` already taken
  };
  // A paragraph longer than this is read in pieces cut at a space near each multiple, so that
  // no single step reads a whole long paragraph.
  static constexpr qsizetype kReadChars = 16000;

  QWidget* nextView();
  QWidget* view(const AskBlock& block);
  AskProseText* nextSheet();
  // Whether the block is drawn as prose: past the cap, markers are.
  bool isProse(const AskBlock& block) const;
  void load(const AskBlock& block);
  void add(AskSheet::Paragraph::Kind kind, const QString& source, const QString& mark, int gapAbove);

  // Live parts follow the store from the first one made.
  void follow();

  AskLiveContext m_context;
  QList<AskBlock> m_blocks;
  QList<QWidget*> m_views;
  qsizetype m_block = 0;  // the next block not begun
  QList<Pending> m_pending;
  qsizetype m_pendingAt = 0;
  int m_liveMarkers = 0;
  QWidget* m_next = nullptr;  // the next block's view, made and not yet shown
  QList<AskLivePart*> m_live;
  DeferredRefresh m_deferred;
  bool m_dirty = false;  // the store changed since the live parts were last updated
  bool m_catchUp = false;
  bool m_following = false;
};
