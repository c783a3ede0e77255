/*
 * Picks the 12 px font from the mono flag and keeps the flag for isMono().
 */
#include "views/inspector/InspectorValue.h"

#include "views/kit/Fonts.h"

InspectorValue::InspectorValue(const QString& text, const QColor& colour, bool mono, QWidget* parent)
    : SelectableText(text, mono ? Fonts::monospaced(12) : Fonts::system(12), colour, Qt::AlignRight, 0, parent),
      m_mono(mono) {}
