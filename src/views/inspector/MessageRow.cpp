/*
 * Sets one selectable text inside the card's margins and keeps the text and colour so that they
 * can be read back.
 */
#include "views/inspector/MessageRow.h"

#include <QVBoxLayout>

#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"

MessageRow::MessageRow(const QString& text, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_text(text), m_colour(colour) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 9, 14, 9);
  layout->addWidget(new SelectableText(text, Fonts::system(12), colour, Qt::AlignLeft, 0, this));
}
