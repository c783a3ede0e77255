/*
 * Lays out a symbol, a one-line sentence and an optional close button, and paints the background
 * behind them. The constructor builds everything once. A click on the button only emits
 * dismissed(), so hiding or deleting the notice is left to whoever is connected.
 */
#include "views/kit/NoticeLine.h"

#include <QHBoxLayout>
#include <QPainter>

#include "views/kit/DismissButton.h"
#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/TextBlock.h"
#include "views/kit/Theme.h"

NoticeLine::NoticeLine(const QString& text, bool dismissable, QWidget* parent) : QWidget(parent), m_text(text) {
  setObjectName(QStringLiteral("notice"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  // The bottom margin is one pixel larger than the top, which leaves room for the line paintEvent
  // draws in the last row.
  row->setContentsMargins(14, 6, 10, 7);
  row->setSpacing(8);
  row->addWidget(new SymbolView(QStringLiteral("info.circle"), Theme::textSecondary(), 12), 0, Qt::AlignVCenter);
  // Paths in it are the user's: their controls are shown, not obeyed.
  const QString shown = OutsideText::visibleControls(text);
  auto* sentence = new TextBlock(shown, Fonts::system(12), Theme::textSecondary(), Qt::AlignLeft | Qt::AlignVCenter, 1);
  sentence->setObjectName(QStringLiteral("noticeText"));
  sentence->setToolTip(plainToolTip(shown));
  // The stretch of 1 gives the sentence the spare width and keeps the button at the right edge.
  row->addWidget(sentence, 1);
  if (dismissable) {
    auto* close = new DismissButton;
    close->setToolTip(QStringLiteral("Dismiss"));
    connect(close, &QAbstractButton::clicked, this, &NoticeLine::dismissed);
    row->addWidget(close, 0, Qt::AlignVCenter);
  }
}

void NoticeLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::bgPanel());
  painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::stroke());
}
