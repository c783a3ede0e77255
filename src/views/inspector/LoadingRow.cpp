/*
 * Draws a waiting row: a text beside a spinner that animates itself. The spinner's timer runs
 * between its show and hide events; a tick advances m_step and asks for a repaint, and
 * paintEvent() works out the strokes' opacity from that step.
 */
#include "views/inspector/LoadingRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

LoadingRow::LoadingRow(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 9, 14, 9);
  layout->setSpacing(8);
  layout->addWidget(new Spinner(14, this), 0, Qt::AlignVCenter);
  auto* label = new QLabel(text(), this);
  label->setTextFormat(Qt::PlainText);
  label->setFont(Fonts::system(12));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Theme::textSecondary());
  label->setPalette(palette);
  layout->addWidget(label, 0, Qt::AlignVCenter);
  layout->addStretch(1);
}

QString LoadingRow::text() { return QStringLiteral("Loading…"); }

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent), m_side(side) {
  setFixedSize(side, side);
  setAttribute(Qt::WA_TranslucentBackground);
}

void Spinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A second timer would overwrite the id of the first, which could then no longer be killed.
  if (!m_timer) m_timer = startTimer(80);
}

void Spinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (m_timer) killTimer(m_timer);
  m_timer = 0;
}

void Spinner::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer) return QWidget::timerEvent(event);
  // Eight steps of 80 ms make one turn in 640 ms.
  m_step = (m_step + 1) % 8;
  update();
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(width() / 2.0, height() / 2.0);
  const qreal radius = m_side / 2.0;
  for (int i = 0; i < 8; ++i) {
    QColor colour = Theme::textSecondary();
    // At step 0 stroke 0 has alpha 0.25 and stroke 7 has 1.0; at step 1 the full one is stroke 0.
    // Adding 8 keeps the remainder from going negative.
    colour.setAlphaF(0.25 + 0.75 * (((i - m_step + 8) % 8) / 7.0));
    p.setPen(QPen(colour, std::max(1.5, m_side / 9.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
    p.rotate(45);
  }
}
