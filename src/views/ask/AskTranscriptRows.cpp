// The rows of the transcript built near the viewport: their places while not built, their
// building (whole, or an answer's blocks in turns), the row kept in sight, the tab order.
#include <QScopedValueRollback>
#include <QSet>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "views/ask/AskAnswerView.h"
#include "views/ask/AskMarkdownView.h"
#include "views/ask/AskRowEstimate.h"
#include "views/ask/AskTranscript.h"

// A row made whole at once must not wait for a worker to read its answer.
static_assert(AskTranscript::kWholeChars <= AskMarkdownView::kReadHereChars);

int AskTranscript::columnWidth() const { return std::clamp(viewport()->width() - 48, 1, kMaxWidth); }

int AskTranscript::estimate(Row& row) {
  const int width = columnWidth();
  if (row.estimateWidth != width) {
    row.estimate = AskRowEstimate::row(row.message, width);
    row.estimateWidth = width;
  }
  return row.estimate;
}

void AskTranscript::settle() {
  // Upwards, then down again: the column's new height, the page's, the scroll bar's range, then
  // the rows' places (each step would otherwise wait for a LayoutRequest of its own).
  m_content->updateGeometry();
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(this, &request);
  widget()->layout()->activate();
  m_column->activate();
}

QRect AskTranscript::rowRect(qsizetype index) const {
  return m_column->itemAt(int(index))->geometry().translated(m_content->pos());
}

std::optional<AskTranscript::Anchor> AskTranscript::topRow() const {
  // The first built row in sight: a space above it that is built next changes its height, and
  // must move nothing the user sees. Without one, the first row in sight.
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  std::optional<Anchor> first;
  for (qsizetype i = 0; i < m_rows.size(); ++i) {
    const QRect rect = rowRect(i);
    if (rect.bottom() < top) continue;
    if (rect.top() > bottom) break;
    const Anchor anchor{m_rows.at(i).message.id, rect.top() - top};
    if (m_rows.at(i).widget) return anchor;
    if (!first) first = anchor;
  }
  return first;
}

void AskTranscript::keep(const Anchor& anchor) {
  for (qsizetype i = 0; i < m_rows.size(); ++i)
    if (m_rows.at(i).message.id == anchor.id) {
      verticalScrollBar()->setValue(rowRect(i).top() - anchor.offset);
      return;
    }
}

void AskTranscript::realiseNearViewport(std::optional<Anchor> anchor) {
  // A hidden transcript builds nothing: it does not know where its viewport will be.
  if (m_realising || !isVisible() || m_rows.isEmpty()) return;
  QScopedValueRollback guard(m_realising, true);
  QScrollBar* bar = verticalScrollBar();
  // Where the user sees the rows now, before the layout takes in what changed.
  if (!anchor && !m_followFoot) anchor = topRow();
  // Rows made at their true heights can bring others into the band: again until none does.
  QSet<qsizetype> begun;  // each row gets one share of this call
  for (qsizetype pass = 0; pass <= m_rows.size(); ++pass) {
    settle();
    if (anchor && !m_followFoot) keep(*anchor);
    const int height = viewport()->height();
    const int top = m_followFoot ? bar->maximum() : bar->value();
    bool changed = false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
      const QRect rect = rowRect(i);
      if (rect.bottom() < top - height || rect.top() > top + 2 * height) continue;
      // A row in sight is made now, for up to kSightMs; one in the margin is begun. What is left
      // is made in turns, so that a long answer never holds the window.
      const bool inSight = rect.bottom() >= top && rect.top() <= top + height;
      if (!m_rows.at(i).widget) {
        build(i, false);
        if (inSight && !isComplete(i)) finish(i, false);
        begun.insert(i);
        changed = true;
      } else if (inSight && !isComplete(i) && !begun.contains(i)) {
        begun.insert(i);
        changed |= finish(i, false);
      }
    }
    if (!changed) break;
  }
  scheduleTurn();
}

bool AskTranscript::isComplete(qsizetype index) const {
  const auto* answer = qobject_cast<const AskAnswerView*>(m_rows.at(index).widget.data());
  return !answer || answer->isComplete();
}

bool AskTranscript::finish(qsizetype index, bool whole) {
  if (auto* answer = qobject_cast<AskAnswerView*>(m_rows.at(index).widget.data())) {
    // An answer of ordinary length is made whole at once; only a long one is made in slices.
    const bool atOnce = whole || answer->message().text.size() <= kWholeChars;
    const QDeadlineTimer until = atOnce ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(kSightMs);
    if (!answer->isComplete() && !answer->makeMore(until)) {
      // The rest in turns; until then the row keeps the place of its estimate.
      answer->setMinimumHeight(estimate(m_rows[index]));
      scheduleTurn();
      return false;
    }
    // Its true height from now on.
    answer->setMinimumHeight(0);
  }
  placeInTabOrder(index);
  return true;
}

bool AskTranscript::isWaiting(qsizetype index) const {
  const auto* answer = qobject_cast<const AskAnswerView*>(m_rows.at(index).widget.data());
  return answer && answer->isReading();
}

void AskTranscript::scheduleTurn() {
  if (m_turnScheduled) return;
  // A row whose answer is still being read has nothing to make: it asks for a turn once read.
  for (qsizetype i = 0; i < m_rows.size(); ++i)
    if (!isComplete(i) && !isWaiting(i)) {
      m_turnScheduled = true;
      QTimer::singleShot(0, this, &AskTranscript::makeInTurn);
      return;
    }
}

void AskTranscript::makeInTurn() {
  m_turnScheduled = false;
  // Hidden: it goes on when shown.
  if (!isVisible()) return;
  // The unfinished row nearest the viewport gets a share of this turn of the event loop.
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  qsizetype nearest = -1;
  int distance = 0;
  for (qsizetype i = 0; i < m_rows.size(); ++i) {
    if (isComplete(i) || isWaiting(i)) continue;
    const QRect rect = rowRect(i);
    const int d = rect.bottom() < top ? top - rect.bottom() : std::max(0, rect.top() - bottom);
    if (nearest < 0 || d < distance) {
      nearest = i;
      distance = d;
    }
  }
  if (nearest < 0) return;
  const std::optional<Anchor> anchor = m_followFoot ? std::nullopt : topRow();
  auto* answer = qobject_cast<AskAnswerView*>(m_rows.at(nearest).widget.data());
  if (answer->makeMore(QDeadlineTimer(kTurnMs))) finish(nearest);
  realiseNearViewport(anchor);
}

void AskTranscript::build(qsizetype index, bool whole) {
  Row& row = m_rows[index];
  if (row.widget) return;
  QWidget* widget = makeRow(row.message, row.canRetry);
  delete m_column->takeAt(int(index));
  row.stand = nullptr;
  m_column->insertWidget(int(index), widget);
  // At its width and shown now: laid out once, and in the frame that is painted next.
  widget->resize(m_content->width(), estimate(row));
  widget->show();
  row.widget = widget;
  // Until its blocks are all made, a row keeps the place of its estimate.
  if (whole || isComplete(index)) {
    finish(index);
  } else {
    widget->setMinimumHeight(estimate(row));
    placeInTabOrder(index);
  }
}

QWidget* AskTranscript::realise(qsizetype index) {
  if (index < 0 || index >= m_rows.size()) return nullptr;
  if (!m_rows.at(index).widget || !isComplete(index)) {
    const std::optional<Anchor> anchor = m_followFoot || !isVisible() ? std::nullopt : topRow();
    if (m_rows.at(index).widget) finish(index);
    else build(index, true);
    if (isVisible()) {
      settle();
      if (anchor) keep(*anchor);
    }
  }
  return m_rows.at(index).widget;
}

namespace {

// The widgets Tab stops at, in the order of the widget tree (the order they are shown in).
void collectTabStops(const QWidget* widget, QList<QPointer<QWidget>>& into) {
  for (QObject* child : widget->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow()) continue;
    if (w->focusPolicy() & Qt::TabFocus) into.append(w);
    collectTabStops(w, into);
  }
}

}  // namespace

void AskTranscript::placeInTabOrder(qsizetype index) {
  // A row's widgets come in at the end of the window's focus chain; Tab goes through the rows in order.
  Row& row = m_rows[index];
  QWidget* widget = row.widget;
  row.tabStops.clear();
  collectTabStops(widget, row.tabStops);
  if (row.tabStops.isEmpty()) return;
  QWidget* after = nullptr;
  for (qsizetype i = index - 1; i >= 0 && !after; --i)
    for (qsizetype s = m_rows.at(i).tabStops.size() - 1; s >= 0 && !after; --s) after = m_rows.at(i).tabStops.at(s);
  if (!after) {
    // Before the first tab stop of a row further down.
    QWidget* before = nullptr;
    for (qsizetype i = index + 1; i < m_rows.size() && !before; ++i)
      for (const QPointer<QWidget>& stop : m_rows.at(i).tabStops)
        if (stop && !before) before = stop;
    if (!before) return;
    for (QWidget* w = before->previousInFocusChain(); w != before && !after; w = w->previousInFocusChain())
      if (w->focusPolicy() != Qt::NoFocus && !widget->isAncestorOf(w)) after = w;
    if (!after) return;
  }
  for (const QPointer<QWidget>& stop : std::as_const(row.tabStops)) {
    QWidget::setTabOrder(after, stop);
    after = stop;
  }
}

qsizetype AskTranscript::rowOf(const QWidget* widget) const {
  for (qsizetype i = 0; i < m_rows.size(); ++i) {
    const QWidget* row = m_rows.at(i).widget;
    if (row && (row == widget || row->isAncestorOf(widget))) return i;
  }
  return -1;
}

QList<QWidget*> AskTranscript::rows() const {
  QList<QWidget*> out;
  for (const Row& row : m_rows) out.append(row.widget);
  return out;
}

qsizetype AskTranscript::builtRows() const {
  return std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return !row.widget.isNull(); });
}

