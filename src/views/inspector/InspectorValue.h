#pragma once

#include "views/inspector/SelectableText.h"
#include "views/kit/Theme.h"

// The value text of an inspector row: 12 px, selectable, wrapping without limit with every
// line aligned to the trailing edge.
class InspectorValue : public SelectableText {
  Q_OBJECT
 public:
  explicit InspectorValue(const QString& text, const QColor& colour = Theme::textPrimary(), bool mono = false,
                          QWidget* parent = nullptr);

  bool isMono() const { return m_mono; }

 private:
  bool m_mono;
};
