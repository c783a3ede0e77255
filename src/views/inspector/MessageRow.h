#pragma once

#include <QColor>
#include <QWidget>

class SelectableText;

// A short message inside a detail card, wrapping when longer than the card.
class MessageRow : public QWidget {
  Q_OBJECT
 public:
  MessageRow(const QString& text, const QColor& colour, QWidget* parent = nullptr);

  QString text() const { return m_text; }
  const QColor& colour() const { return m_colour; }

 private:
  QString m_text;
  QColor m_colour;
};
