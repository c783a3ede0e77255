/*
 * Lays out a symbol, a label and trailing widgets inside one button and runs the action on a
 * click. Hover events set a flag and ask for a repaint, and `paintEvent` turns the flag into a
 * background.
 */
#include "views/kit/SuggestionRow.h"

#include <QHBoxLayout>
#include <QPainter>

#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

SuggestionRow::SuggestionRow(const QString& symbol, const QColor& tint, std::function<void()> action,
                             QList<QWidget*> label, QList<QWidget*> trailing, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_action(std::move(action)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(new SymbolView(symbol, tint, 13), 0, Qt::AlignVCenter);
  auto* labelRow = new QHBoxLayout;
  labelRow->setSpacing(6);
  for (QWidget* part : label) labelRow->addWidget(part, 0, Qt::AlignVCenter);
  labelRow->addStretch(1);
  row->addLayout(labelRow, 1);
  for (QWidget* part : trailing) {
    part->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(part, 0, Qt::AlignVCenter);
  }
  // Mouse events pass through the children to the button, so the whole row reacts. This has to
  // follow the layout calls that make the widgets children; one added later would catch clicks
  // itself.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (m_action) m_action();
  });
}

void SuggestionRow::enterEvent(QEnterEvent* event) {
  m_isHovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SuggestionRow::leaveEvent(QEvent* event) {
  m_isHovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SuggestionRow::paintEvent(QPaintEvent*) {
  // Without hover nothing is painted, so the parent's background shows.
  if (!m_isHovered) return;
  QPainter painter(this);
  painter.fillRect(rect(), Theme::bgElevated());
}
