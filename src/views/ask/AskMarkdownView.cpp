#include "views/ask/AskMarkdownView.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include "models/AskMarkup.h"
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
      m_next = nextView();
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

QWidget* AskMarkdownView::nextView() {
  if (m_pendingAt >= m_pending.size() && !isProse(m_blocks.at(m_block))) return view(m_blocks.at(m_block++));
  return nextSheet();
}

bool AskMarkdownView::isProse(const AskBlock& block) const {
  switch (block.kind) {
    case AskBlock::Kind::paragraph:
    case AskBlock::Kind::heading:
    case AskBlock::Kind::list: return true;
    case AskBlock::Kind::marker: return m_liveMarkers >= kLiveMarkers;
    case AskBlock::Kind::code:
    case AskBlock::Kind::table: return false;
  }
  return false;
}

void AskMarkdownView::load(const AskBlock& block) {
  m_pending.clear();
  m_pendingAt = 0;
  using Kind = AskSheet::Paragraph::Kind;
  switch (block.kind) {
    case AskBlock::Kind::paragraph:
      m_pending.append({Kind::text, AskFormat::inlineMarkdown(block.text), {}, 12});
      break;
    case AskBlock::Kind::heading:
      m_pending.append({Kind::heading, AskFormat::inlineMarkdown(block.text), {}, 12});
      break;
    case AskBlock::Kind::list:
      for (qsizetype i = 0; i < block.items.size(); ++i)
        m_pending.append({Kind::item, AskFormat::inlineMarkdown(block.items[i]),
                          block.ordered ? QString::number(i + 1) + QLatin1Char('.') : QStringLiteral("\u2022"),
                          i == 0 ? 12 : 6});
      break;
    case AskBlock::Kind::marker: {
      // A marker past the cap: its processes or ports as chips, a widget by its words.
      const AskMarker& marker = block.marker;
      QStringList chips;
      for (const qint32 pid : marker.pids) chips.append(*AskMarker::makePid(pid).chipText());
      for (const quint16 port : marker.ports) chips.append(*AskMarker::makePort(port).chipText());
      const InlineText text = chips.isEmpty() ? InlineText::plainText(AskMarkup::exportText(marker))
                                              : AskFormat::inlineMarkdown(chips.join(QStringLiteral(" ")));
      m_pending.append({Kind::text, text, {}, 12});
      break;
    }
    case AskBlock::Kind::code:
    case AskBlock::Kind::table: break;
  }
}

AskProseText* AskMarkdownView::nextSheet() {
  AskSheet sheet;
  qsizetype chars = 0;
  while (chars < kSheetChars) {
    if (m_pendingAt >= m_pending.size()) {
      if (m_block >= m_blocks.size() || !isProse(m_blocks.at(m_block))) break;
      load(m_blocks.at(m_block++));
      if (m_pending.isEmpty()) continue;
    }
    Pending& p = m_pending[m_pendingAt];
    // The paragraph's runs up to the sheet's room; a long run is cut, a chip never.
    InlineText part;
    while (p.run < p.text.runs.size() && chars < kSheetChars) {
      const InlineRun& run = p.text.runs.at(p.run);
      const qsizetype left = run.text.size() - p.at;
      InlineRun piece = run;
      if (left <= kSheetChars - chars || (!run.link.isEmpty() && run.text.size() <= 200)) {
        piece.text = p.at == 0 ? run.text : run.text.mid(p.at);
        ++p.run;
        p.at = 0;
        chars += left;
      } else {
        qsizetype cut = kSheetChars - chars;
        if (run.text.at(p.at + cut - 1).isHighSurrogate()) ++cut;
        piece.text = run.text.mid(p.at, cut);
        p.at += cut;
        chars += cut;
      }
      part.runs.append(std::move(piece));
    }
    sheet.add(p.kind, part, sheet.paragraphs.isEmpty() ? 0 : p.gapAbove, p.mark);
    // A paragraph that goes on in the next sheet goes on without its mark and gap.
    p.mark.clear();
    p.gapAbove = 0;
    // A paragraph costs its layout even when empty.
    chars += kParagraphCost;
    if (p.run >= p.text.runs.size()) ++m_pendingAt;
  }
  auto* view = new AskProseText(Fonts::system(14), Theme::textPrimary(), 4);
  view->setSheet(sheet, &m_context);
  if (AskChips::hasChips(sheet.text)) m_live.append(view);  // only prose with chips follows the store
  return view;
}

QWidget* AskMarkdownView::view(const AskBlock& block) {
  switch (block.kind) {
    case AskBlock::Kind::code: {
      auto* box = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 8);
      auto* layout = new QVBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(new AskCodeBlock(block.text));
      return box;
    }
    case AskBlock::Kind::table: {
      auto* table = new AskTableView(block.header, block.rows, AskFormat::inlineMarkdown, &m_context);
      if (AskChips::hasChips(table->text()->sheet().text)) m_live.append(table->text());
      return table;
    }
    case AskBlock::Kind::marker: {
      ++m_liveMarkers;
      auto* marker = new AskMarkerView(block.marker, m_context);
      m_live.append(marker);
      return marker;
    }
    case AskBlock::Kind::paragraph:
    case AskBlock::Kind::heading:
    case AskBlock::Kind::list: break;
  }
  return new QWidget;
}
