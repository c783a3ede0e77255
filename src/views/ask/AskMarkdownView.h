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
#include "views/kit/DeferredRefresh.h"

class AskProseText;
class QVBoxLayout;

// One assistant answer drawn from its markup: prose with inline Markdown and chips, headings,
// lists, code, tables and live markers. The answer is parsed once per text; after each refresh of
// the store only the live parts (chip names, cards, tables, widgets) are updated. Chip links open
// the main window, https links go to `external`, every other link is dropped.
class AskMarkdownView : public QWidget {
  Q_OBJECT
 public:
  // In turns: the blocks' views are made by `makeMore`, a few at a time, so that a long answer
  // need not hold the GUI thread for a whole frame.
  enum class Making { atOnce, inTurns };

  AskMarkdownView(const QString& text, ProcessListViewModel& store, const std::optional<QString>& snapshot,
                  std::function<void(const QUrl&)> external = {}, Making making = Making::atOnce,
                  QWidget* parent = nullptr);

  const QList<AskBlock>& blocks() const { return m_blocks; }
  // The view of each block made so far, in order.
  const QList<QWidget*>& blockViews() const { return m_views; }
  bool isComplete() const { return m_views.size() == m_blocks.size(); }
  // Makes the views of the next blocks in order, at least one, until `deadline`; true once all are made.
  bool makeMore(QDeadlineTimer deadline);
  const AskLiveContext& context() const { return m_context; }

  // Updates every live part now.
  void refreshLive();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* view(const AskBlock& block);
  AskProseText* prose(const QString& text, const QFont& font);

  // Live parts follow the store from the first one made.
  void follow();

  AskLiveContext m_context;
  QList<AskBlock> m_blocks;
  QList<QWidget*> m_views;
  QWidget* m_next = nullptr;  // the next block's view, made and not yet shown
  QList<AskLivePart*> m_live;
  DeferredRefresh m_deferred;
  bool m_dirty = false;  // the store changed since the live parts were last updated
  bool m_catchUp = false;
  bool m_following = false;
};
