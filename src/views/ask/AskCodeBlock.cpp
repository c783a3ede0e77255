#include "views/ask/AskCodeBlock.h"

#include <QLabel>
#include <QScrollBar>

#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/Theme.h"

AskCodeBlock::AskCodeBlock(const QString& code, QWidget* parent) : QScrollArea(parent), m_label(new QLabel) {
  m_label->setTextFormat(Qt::PlainText);
  m_label->setText(OutsideText::visibleControls(code));
  m_label->setFont(Fonts::monospaced(12));
  m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_label->setWordWrap(false);
  m_label->setContentsMargins(12, 12, 12, 12);
  m_label->setAutoFillBackground(false);
  QPalette palette = m_label->palette();
  palette.setColor(QPalette::WindowText, Theme::textPrimary());
  palette.setColor(QPalette::Window, Qt::transparent);
  m_label->setPalette(palette);
  m_label->adjustSize();
  setWidget(m_label);
  setWidgetResizable(false);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setViewportMargins(1, 1, 1, 1);
  fitHeight();
}

QString AskCodeBlock::code() const { return m_label->text(); }

QSize AskCodeBlock::sizeHint() const { return {m_label->sizeHint().width() + 2, height()}; }

QSize AskCodeBlock::minimumSizeHint() const { return {40, height()}; }

void AskCodeBlock::fitHeight() {
  const bool scrolls = m_label->sizeHint().width() > viewport()->width() && viewport()->width() > 0;
  const int bar = scrolls ? horizontalScrollBar()->sizeHint().height() : 0;
  setFixedHeight(m_label->sizeHint().height() + 2 + bar);
}

void AskCodeBlock::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitHeight();
}
