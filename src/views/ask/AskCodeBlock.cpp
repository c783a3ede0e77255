#include "views/ask/AskCodeBlock.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "models/Graphemes.h"
#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/Theme.h"

AskCodeBlock::AskCodeBlock(const QString& code, Making making, QWidget* parent)
    : QScrollArea(parent), m_code(code), m_lines(new QWidget) {
  m_column = new QVBoxLayout(m_lines);
  m_column->setContentsMargins(12, 12, 12, 12);
  m_column->setSpacing(0);
  m_column->setSizeConstraint(QLayout::SetFixedSize);
  setWidget(m_lines);
  // The block's own panel shows through (a scroll area fills its widget's background).
  m_lines->setAutoFillBackground(false);
  setWidgetResizable(false);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setViewportMargins(1, 1, 1, 1);
  do makeMore();
  while (making == Making::atOnce && !isComplete());
}

QList<QLabel*> AskCodeBlock::pieces() const { return m_lines->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly); }

void AskCodeBlock::makeMore() {
  if (isComplete()) return;
  // Whole lines up to the piece's room; a longer line is a piece of its own. The line break
  // between two pieces is where one label ends and the next begins.
  qsizetype end = m_code.size();
  qsizetype next = end;
  if (m_code.size() - m_made > kPieceChars) {
    qsizetype cut = m_code.lastIndexOf(QLatin1Char('\n'), m_made + kPieceChars);
    if (cut < m_made) cut = m_code.indexOf(QLatin1Char('\n'), m_made + kPieceChars);
    if (cut >= 0) {
      end = cut;
      next = cut + 1;
    }
  }
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  // Controls are made visible a piece at a time: over the whole block at once it would be one long step.
  label->setText(Graphemes::clamped(OutsideText::visibleControls(m_code.mid(m_made, end - m_made))));
  label->setFont(Fonts::monospaced(12));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setWordWrap(false);
  label->setContentsMargins(0, 0, 0, 0);
  label->setAutoFillBackground(false);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Theme::textPrimary());
  palette.setColor(QPalette::Window, Qt::transparent);
  label->setPalette(palette);
  m_column->addWidget(label);
  m_made = next;
  ++m_pieces;
  // Laid out now, within the step that made it, rather than when the event loop shows it.
  if (m_lines->isVisible()) label->show();
  label->sizeHint();
  m_column->activate();
  fitHeight();
}

QSize AskCodeBlock::sizeHint() const { return {m_lines->sizeHint().width() + 2, height()}; }

QSize AskCodeBlock::minimumSizeHint() const { return {40, height()}; }

void AskCodeBlock::fitHeight() {
  const int wide = m_lines->sizeHint().width();
  const bool scrolls = wide > viewport()->width() && viewport()->width() > 0;
  const int bar = scrolls ? horizontalScrollBar()->sizeHint().height() : 0;
  setFixedHeight(m_lines->sizeHint().height() + 2 + bar);
}

void AskCodeBlock::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitHeight();
}
