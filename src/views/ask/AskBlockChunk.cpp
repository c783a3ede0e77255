#include "views/ask/AskBlockChunk.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "views/ask/AskCodeBlock.h"
#include "views/ask/AskRowEstimate.h"
#include "views/ask/AskTableView.h"

qsizetype AskBlockChunk::cost(const AskAnswerPart& part) {
  switch (part.kind) {
    case AskAnswerPart::Kind::prose:
    case AskAnswerPart::Kind::table:
      return part.sheet.characters() + part.sheet.paragraphs.size() * AskAnswerParts::kParagraphCost;
    case AskAnswerPart::Kind::code: return part.code.size();
    case AskAnswerPart::Kind::marker: return -1;
  }
  return -1;
}

bool AskBlockChunk::waits(const AskAnswerPart& part, qsizetype partCost) {
  if (partCost < 0) return false;
  switch (part.kind) {
    case AskAnswerPart::Kind::prose: return true;
    // Those made in one view, at once, as they come near; longer ones are made in slices or
    // pieces, in turns.
    case AskAnswerPart::Kind::table: return partCost <= AskTableView::kWholeChars;
    case AskAnswerPart::Kind::code: return partCost <= AskCodeBlock::kPieceChars;
    case AskAnswerPart::Kind::marker: return false;
  }
  return false;
}

AskBlockChunk::AskBlockChunk(int spacing, Maker maker, QWidget* parent) : QWidget(parent), m_maker(std::move(maker)) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(spacing);
}

bool AskBlockChunk::takes(qsizetype partCost) const {
  return m_small && !m_sealed && !m_parked && !m_views.isEmpty() && m_views.size() < kChunkParts && partCost >= 0 &&
         partCost <= kSmallChars && m_chars + partCost <= kChunkChars;
}

bool AskBlockChunk::holds(qsizetype partCost) const {
  if (m_parts.isEmpty()) return m_views.isEmpty() && !m_sealed;
  return !m_made && !m_sealed && m_parts.size() < kChunkParts && partCost >= 0 && partCost <= kSmallChars &&
         m_chars + partCost <= kChunkChars;
}

void AskBlockChunk::hold(AskAnswerPart part) {
  m_made = false;
  m_parked = true;
  m_chars += std::max<qsizetype>(cost(part), 0);
  m_parts.append(std::move(part));
}

void AskBlockChunk::seal() {
  if (!m_sealed && !m_made) standAt(width());
  m_sealed = true;
}

int AskBlockChunk::estimateAt(int width) const {
  int height = 0;
  for (const AskAnswerPart& part : m_parts) height += AskRowEstimate::part(part, width);
  return height + m_column->spacing() * int(std::max<qsizetype>(0, m_parts.size() - 1));
}

void AskBlockChunk::standAt(int width) {
  m_estimateWidth = width;
  setFixedHeight(estimateAt(width));
}

void AskBlockChunk::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Never made, it stands at its estimate for the width it has.
  if (!m_made && m_sealed && event->size().width() != m_estimateWidth) standAt(event->size().width());
}

void AskBlockChunk::add(Made made, AskAnswerPart part, bool small) {
  if (m_views.isEmpty()) m_small = small;
  m_chars += std::max<qsizetype>(cost(part), 0);
  if (m_small) m_parts.append(std::move(part));
  if (made.live) m_live.append(made.live);
  m_views.append(made.view);
  place(made.view);
}

void AskBlockChunk::place(QWidget* view) {
  view->setParent(this);
  m_column->addWidget(view);
  // Shown now rather than a turn of the event loop later, at the run's width, so that its text
  // is laid out once.
  if (isVisible()) {
    view->resize(width(), view->height());
    view->show();
  }
}

void AskBlockChunk::refreshLive() {
  for (AskLivePart* part : std::as_const(m_live)) part->refreshLive();
}

void AskBlockChunk::park() {
  if (m_parked || !m_small || !m_sealed || m_views.isEmpty()) return;
  m_parked = true;
  setFixedHeight(height());
  m_live.clear();
  // Parked from a turn of the event loop of its own, never within an event of theirs: they go
  // now, and their memory with them.
  for (QWidget* view : std::as_const(m_views)) delete view;
  m_views.clear();
}

void AskBlockChunk::unpark() {
  if (!m_parked) return;
  m_parked = false;
  m_made = true;
  for (const AskAnswerPart& part : std::as_const(m_parts)) {
    Made made = m_maker(part);
    if (made.live) m_live.append(made.live);
    m_views.append(made.view);
    place(made.view);
  }
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
}

int AskBlockChunk::heightAt(int width) const {
  if (m_parked) return m_made ? height() : estimateAt(width);
  return m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width) : m_column->totalSizeHint().height();
}
