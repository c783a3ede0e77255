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

void AskMarkdownView::add(AskSheet::Paragraph::Kind kind, const QString& source, const QString& mark, int gapAbove) {
  if (source.size() <= kReadChars) {
    m_pending.append({kind, source, mark, gapAbove});
    return;
  }
  // Cut before each multiple at the last line break, else the last space after a link's ")",
  // else the last space (at the multiple when there is none), so that words and most markup stay whole.
  const auto cutBefore = [&source](qsizetype from, qsizetype to) {
    const qsizetype floor = from + kReadChars / 2;
    for (const int pass : {0, 1, 2})
      for (qsizetype at = to; at > floor; --at) {
        const QChar c = source.at(at - 1);
        if (pass == 0 ? c == QLatin1Char('\n')
                      : c.isSpace() && (pass == 2 || (at >= 2 && source.at(at - 2) == QLatin1Char(')'))))
          return at;
      }
    return source.at(to - 1).isHighSurrogate() ? to - 1 : to;
  };
  for (qsizetype from = 0; from < source.size();) {
    qsizetype to = std::min(source.size(), from + kReadChars);
    if (to < source.size()) to = cutBefore(from, to);
    // A piece cut at a line break goes on in a paragraph of its own, which is that break.
    const qsizetype end = source.at(to - 1) == QLatin1Char('\n') && to - 1 > from ? to - 1 : to;
    m_pending.append({kind, source.mid(from, end - from), from == 0 ? mark : QString(), from == 0 ? gapAbove : 0});
    from = to;
  }
}

void AskMarkdownView::load(const AskBlock& block) {
  m_pending.clear();
  m_pendingAt = 0;
  using Kind = AskSheet::Paragraph::Kind;
  switch (block.kind) {
    case AskBlock::Kind::paragraph: add(Kind::text, block.text, {}, 12); break;
    case AskBlock::Kind::heading: add(Kind::heading, block.text, {}, 12); break;
    case AskBlock::Kind::list:
      for (qsizetype i = 0; i < block.items.size(); ++i)
        add(Kind::item, block.items[i], block.ordered ? QString::number(i + 1) + QLatin1Char('.') : QStringLiteral("\u2022"),
            i == 0 ? 12 : 6);
      break;
    case AskBlock::Kind::marker: {
      // A marker past the cap: its processes or ports as chips, a widget by its words.
      const AskMarker& marker = block.marker;
      QStringList chips;
      for (const qint32 pid : marker.pids) chips.append(*AskMarker::makePid(pid).chipText());
      for (const quint16 port : marker.ports) chips.append(*AskMarker::makePort(port).chipText());
      if (chips.isEmpty()) {
        m_pending.append({Kind::text, QString(), {}, 12, InlineText::plainText(AskMarkup::exportText(marker))});
      } else {
        add(Kind::text, chips.join(QStringLiteral(" ")), {}, 12);
      }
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
    if (!p.text) {
      p.text = AskFormat::inlineMarkdown(p.source);
      p.source.clear();
    }
    // The paragraph's runs up to the sheet's room; a long run is cut, a chip never.
    InlineText part;
    while (p.run < p.text->runs.size() && chars < kSheetChars) {
      const InlineRun& run = p.text->runs.at(p.run);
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
    if (p.run >= p.text->runs.size()) ++m_pendingAt;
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
