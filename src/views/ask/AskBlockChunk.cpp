#include "views/ask/AskBlockChunk.h"

#include <QVBoxLayout>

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

AskBlockChunk::AskBlockChunk(int spacing, Maker maker, QWidget* parent) : QWidget(parent), m_maker(std::move(maker)) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(spacing);
}

bool AskBlockChunk::takes(qsizetype partCost) const {
  return m_small && !m_sealed && !m_parked && !m_views.isEmpty() && m_views.size() < kChunkParts && partCost >= 0 &&
         partCost <= kSmallChars && m_chars + partCost <= kChunkChars;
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
  if (m_parked) return height();
  return m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width) : m_column->totalSizeHint().height();
}
