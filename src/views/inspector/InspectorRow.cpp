/*
 * Lays out a fixed label and a given value widget side by side, letting the value's own size
 * policy decide whether it fills the row or sits at its right edge.
 */
#include "views/inspector/InspectorRow.h"

#include <QHBoxLayout>
#include <QLabel>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

InspectorRow::InspectorRow(const QString& label, QWidget* value, QWidget* parent) : QWidget(parent), m_value(value) {
  m_label = new QLabel(label, this);
  // Markup in a label is shown as typed, not interpreted.
  m_label->setTextFormat(Qt::PlainText);
  m_label->setFont(Fonts::system(12));
  QPalette palette = m_label->palette();
  palette.setColor(QPalette::WindowText, Theme::textSecondary());
  m_label->setPalette(palette);
  m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 9, 14, 9);
  layout->setSpacing(0);
  layout->addWidget(m_label, 0, Qt::AlignTop);
  // 12 either side of a gap of at least 8.
  layout->addSpacing(32);
  value->setParent(this);
  // Tests the flag, not one policy, so Expanding and MinimumExpanding both count; Preferred does
  // not and gets the stretch before it.
  if (value->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) {
    layout->addWidget(value, 1, Qt::AlignTop);
  } else {
    layout->addStretch(1);
    layout->addWidget(value, 0, Qt::AlignTop | Qt::AlignRight);
  }
}

QString InspectorRow::label() const { return m_label->text(); }
