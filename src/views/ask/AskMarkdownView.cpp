#include "views/ask/AskMarkdownView.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "viewmodels/BackgroundPools.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskBlockChunk.h"
#include "views/ask/AskCodeBlock.h"
#include "views/ask/AskMarkerView.h"
#include "views/ask/AskParsedAnswers.h"
#include "views/ask/AskProseText.h"
#include "views/ask/AskSheetBand.h"
#include "views/ask/AskTableView.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

// An answer being read on a worker. The worker holds its own copy of the text and of the flag,
// so the view may go meanwhile: the flag then stops the reading, and its result is dropped.
struct AskMarkdownView::Reading {
  std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
  QFutureWatcher<AskAnswerParts>* watcher = nullptr;  // a child of the view

  ~Reading() {
    cancelled->store(true);
    // Not from within its own signal.
    if (watcher) watcher->deleteLater();
  }
  AskAnswerParts take() {
    watcher->waitForFinished();
    return watcher->future().takeResult();
  }
};

AskMarkdownView::AskMarkdownView(const QString& text, ProcessListViewModel& store,
                                 const std::optional<QString>& snapshot, std::function<void(const QUrl&)> external,
                                 Making making, QWidget* parent)
    : QWidget(parent),
      m_context{&store, snapshot, AskLinkOpener(store, std::move(external))},
      m_deferred(this, [this] {
        // An answer scrolled out of sight catches up when it is painted again.
        if (!visibleRegion().isEmpty()) refreshLive();
      }) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  if (text.size() > kParkChars) m_band = new AskSheetBand(this);
  if (making == Making::atOnce || text.size() <= kReadHereChars) {
    adopt(AskAnswerParts::of(AskParsedAnswers::blocks(text)));
  } else {
    m_reading = std::make_unique<Reading>();
    m_reading->watcher = new QFutureWatcher<AskAnswerParts>(this);
    connect(m_reading->watcher, &QFutureWatcherBase::finished, this, [this] {
      if (!m_reading) return;
      adopt(m_reading->take());
      Q_EMIT answerRead();
    });
    m_reading->watcher->setFuture(QtConcurrent::run(
        answerPool(), [text, cancelled = m_reading->cancelled] { return AskAnswerParts::read(text, cancelled.get()); }));
  }
  if (making == Making::atOnce) makeMore(QDeadlineTimer(QDeadlineTimer::Forever));
}

AskMarkdownView::~AskMarkdownView() = default;

void AskMarkdownView::adopt(AskAnswerParts parts) {
  m_reading.reset();
  m_blockCount = parts.blockCount;
  m_parts = std::move(parts.parts);
  if (!m_band && m_blockCount > kParkBlocks) m_band = new AskSheetBand(this);
}

QList<QWidget*> AskMarkdownView::blockViews() const {
  QList<QWidget*> views;
  for (const AskBlockChunk* chunk : m_chunks) views.append(chunk->views());
  return views;
}

bool AskMarkdownView::makeMore(QDeadlineTimer deadline) {
  if (m_reading) {
    if (!deadline.isForever()) return false;
    adopt(m_reading->take());
  }
  // A block is made in one step and shown in the next, each about half of its cost, so that a
  // large one (a table) shares a turn with nothing else.
  QElapsedTimer clock;
  while (!isComplete()) {
    clock.start();
    if (m_growing) {
      // A large table or code block goes on a slice per step.
      m_growing->makeMore();
      if (m_band) m_band->track(dynamic_cast<QWidget*>(m_growing));
      if (m_growing->isComplete()) m_growing = nullptr;
    } else if (!m_next.view && m_band && isVisible() &&
               AskBlockChunk::waits(m_parts[m_part], AskBlockChunk::cost(m_parts[m_part]))) {
      holdParts();
    } else if (!m_next.view) {
      AskAnswerPart part = std::exchange(m_parts[m_part++], AskAnswerPart());
      m_nextCost = AskBlockChunk::cost(part);
      // Kept (shared, not copied) to be made again once parked.
      if (m_nextCost >= 0 && m_nextCost <= AskBlockChunk::kSmallChars) m_nextPart = part;
      m_next = view(std::move(part), &m_nextSliced);
      m_next.view->setParent(this);  // owned, and hidden until shown
    } else {
      place();
    }
    // The next step is taken as costly as this one: it is left for later unless it fits.
    if (deadline.hasExpired() || (!deadline.isForever() && deadline.remainingTimeNSecs() < clock.nsecsElapsed()))
      break;
  }
  if (isComplete() && !m_chunks.isEmpty()) m_chunks.last()->seal();
  follow();
  if (m_band) m_band->schedule();
  return isComplete();
}

void AskMarkdownView::place() {
  const AskBlockChunk::Made made = std::exchange(m_next, {});
  AskSliced* sliced = std::exchange(m_nextSliced, nullptr);
  const bool small = m_nextCost >= 0 && m_nextCost <= AskBlockChunk::kSmallChars && (!sliced || sliced->isComplete());
  AskBlockChunk* chunk = m_chunks.isEmpty() ? nullptr : m_chunks.last();
  if (!small || !chunk || !chunk->takes(m_nextCost)) {
    chunk = newChunk();
    if (m_band && small) m_band->track(chunk);
  }
  chunk->add(made, small ? std::exchange(m_nextPart, AskAnswerPart()) : AskAnswerPart(), small);
  m_nextPart = AskAnswerPart();
  if (made.live && !m_live.contains(chunk)) m_live.append(chunk);
  if (sliced && !sliced->isComplete()) m_growing = sliced;
  if (m_band && !small) m_band->track(made.view);
}

AskBlockChunk* AskMarkdownView::newChunk() {
  if (!m_chunks.isEmpty()) m_chunks.last()->seal();
  auto* chunk = new AskBlockChunk(layout()->spacing(), [this](AskAnswerPart part) {
    AskSliced* parts = nullptr;
    AskBlockChunk::Made remade = view(std::move(part), &parts);
    while (parts && !parts->isComplete()) parts->makeMore();
    return remade;
  });
  chunk->setParent(this);
  m_chunks.append(chunk);
  layout()->addWidget(chunk);
  if (isVisible()) {
    chunk->resize(width(), chunk->height());
    chunk->show();
  }
  return chunk;
}

void AskMarkdownView::holdParts() {
  AskBlockChunk* chunk = newChunk();
  bool live = false;
  while (m_part < m_parts.size()) {
    const AskAnswerPart& part = m_parts[m_part];
    const qsizetype cost = AskBlockChunk::cost(part);
    if (!AskBlockChunk::waits(part, cost) || !chunk->holds(cost)) break;
    live = live || (part.kind != AskAnswerPart::Kind::code && AskChips::hasChips(part.sheet.text));
    chunk->hold(std::exchange(m_parts[m_part++], AskAnswerPart()));
  }
  chunk->seal();
  // Made later, its views follow the store from then on.
  if (live) m_live.append(chunk);
  m_band->track(chunk);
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

QSize AskMarkdownView::sizeHint() const {
  // Shown, at the width it has: the hint at its views' widest natural width would lay every sheet
  // out again at that width whenever a wider one is made.
  if (isVisible() && width() > 0) return {width(), heightForWidth(width())};
  return QWidget::sizeHint();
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

AskBlockChunk::Made AskMarkdownView::view(AskAnswerPart part, AskSliced** sliced) {
  switch (part.kind) {
    case AskAnswerPart::Kind::prose: {
      auto* view = new AskProseText(Fonts::system(14), Theme::textPrimary(), 4);
      // Only prose with chips follows the store.
      AskLivePart* live = AskChips::hasChips(part.sheet.text) ? view : nullptr;
      view->setSheet(std::move(part.sheet), &m_context);
      return {view, live};
    }
    case AskAnswerPart::Kind::code: {
      auto* box = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 8);
      auto* layout = new QVBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      auto* code = new AskCodeBlock(part.code, AskCodeBlock::Making::inPieces);
      if (sliced) *sliced = code;
      layout->addWidget(code);
      return {box, nullptr};
    }
    case AskAnswerPart::Kind::table: {
      const bool live = AskChips::hasChips(part.sheet.text);
      auto* table = new AskTableView(part.shape, std::move(part.sheet), &m_context, AskTableView::Making::inSlices);
      if (sliced) *sliced = table;
      return {table, live ? table : nullptr};
    }
    case AskAnswerPart::Kind::marker: {
      auto* marker = new AskMarkerView(part.marker, m_context);
      return {marker, marker};
    }
  }
  return {new QWidget, nullptr};
}
