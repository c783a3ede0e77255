#include "views/ask/AskMarkdownView.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "services/AskFormat.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskCodeBlock.h"
#include "views/ask/AskMarkerView.h"
#include "views/ask/AskParsedAnswers.h"
#include "views/ask/AskProseText.h"
#include "views/ask/AskTableView.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

AskMarkdownView::AskMarkdownView(const QString& text, ProcessListViewModel& store,
                                 const std::optional<QString>& snapshot, std::function<void(const QUrl&)> external,
                                 Making making, QWidget* parent)
    : QWidget(parent),
      m_context{&store, snapshot, AskLinkOpener(store, std::move(external))},
      m_blocks(AskParsedAnswers::blocks(text)),
      m_deferred(this, [this] {
        // An answer scrolled out of sight catches up when it is painted again.
        if (!visibleRegion().isEmpty()) refreshLive();
      }) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  if (making == Making::atOnce) makeMore(QDeadlineTimer(QDeadlineTimer::Forever));
}

bool AskMarkdownView::makeMore(QDeadlineTimer deadline) {
  // A block is made in one step and shown in the next, each about half of its cost, so that a
  // large one (a table) shares a turn with nothing else.
  QElapsedTimer clock;
  while (!isComplete()) {
    clock.start();
    if (!m_next) {
      m_next = view(m_blocks.at(m_views.size()));
      m_next->setParent(this);  // owned, and hidden until shown
    } else {
      QWidget* v = std::exchange(m_next, nullptr);
      m_views.append(v);
      layout()->addWidget(v);
      // Shown now rather than a turn of the event loop later, when the answer already is; at the
      // answer's width, so that its text is laid out once.
      if (isVisible()) {
        v->resize(width(), v->height());
        v->show();
      }
    }
    // The next step is taken as costly as this one: it is left for later unless it fits.
    if (deadline.hasExpired() || (!deadline.isForever() && deadline.remainingTimeNSecs() < clock.nsecsElapsed()))
      break;
  }
  follow();
  return isComplete();
}

void AskMarkdownView::follow() {
  if (m_following || m_live.isEmpty()) return;
  ProcessListViewModel& store = *m_context.store;
  m_following = true;
  const auto changed = [this] {
    m_dirty = true;
    m_deferred.schedule();
  };
  connect(&store, &ProcessListViewModel::byPidChanged, this, changed);
  connect(&store, &ProcessListViewModel::portsChanged, this, changed);
  connect(&store, &ProcessListViewModel::processesChanged, this, changed);
}

void AskMarkdownView::refreshLive() {
  m_dirty = false;
  for (AskLivePart* part : std::as_const(m_live)) part->refreshLive();
}

void AskMarkdownView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A view that was hidden during a refresh catches up.
  if (m_dirty) refreshLive();
}

void AskMarkdownView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Scrolled back into sight after refreshes it skipped: catch up right after this paint.
  if (m_dirty && !m_catchUp) {
    m_catchUp = true;
    QTimer::singleShot(0, this, [this] {
      m_catchUp = false;
      if (m_dirty) refreshLive();
    });
  }
}

AskProseText* AskMarkdownView::prose(const QString& text, const QFont& font) {
  auto* view = new AskProseText(font, Theme::textPrimary(), 4);
  const InlineText read = AskFormat::inlineMarkdown(text);
  view->setSource(read, &m_context);
  if (AskChips::hasChips(read)) m_live.append(view);  // only prose with chips follows the store
  return view;
}

QWidget* AskMarkdownView::view(const AskBlock& block) {
  switch (block.kind) {
    case AskBlock::Kind::paragraph:
      return prose(block.text, Fonts::system(14));
    case AskBlock::Kind::heading:
      return prose(block.text, Fonts::system(14, QFont::DemiBold));
    case AskBlock::Kind::list: {
      auto* list = new QWidget;
      auto* layout = new QVBoxLayout(list);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(6);
      for (qsizetype i = 0; i < block.items.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* mark = new QLabel(block.ordered ? QString::number(i + 1) + QLatin1Char('.') : QStringLiteral("\u2022"));
        mark->setTextFormat(Qt::PlainText);
        mark->setFont(Fonts::system(14));
        mark->setMinimumWidth(14);
        mark->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QPalette palette = mark->palette();
        palette.setColor(QPalette::WindowText, Theme::textTertiary());
        mark->setPalette(palette);
        row->addWidget(mark, 0, Qt::AlignTop);
        row->addWidget(prose(block.items[i], Fonts::system(14)), 1);
        layout->addLayout(row);
      }
      return list;
    }
    case AskBlock::Kind::code: {
      auto* box = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 8);
      auto* layout = new QVBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(new AskCodeBlock(block.text));
      return box;
    }
    case AskBlock::Kind::table: {
      const AskLiveContext* context = &m_context;
      QList<AskLivePart*>* live = &m_live;
      return new AskTableView(block.header, block.rows, [context, live](AskProseText& cell, const QString& text) {
        const InlineText read = AskFormat::inlineMarkdown(text);
        cell.setSource(read, context);
        if (AskChips::hasChips(read)) live->append(&cell);
      });
    }
    case AskBlock::Kind::marker: {
      auto* marker = new AskMarkerView(block.marker, m_context);
      m_live.append(marker);
      return marker;
    }
  }
  return new QWidget;
}
