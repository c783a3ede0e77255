#pragma once

#include <QLabel>

// Outside text on one line, drawn isolated and shortened in the middle to the width it gets; the whole text is its
// tooltip and accessible name.
class MiddleElidedLabel : public QLabel {
  Q_OBJECT
 public:
  MiddleElidedLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
  QString fullText() const { return m_full; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString m_full;
};
