#pragma once

#include <QWidget>

class QLabel;

// A label on the left and a value on the right, inside an inspector card. The row takes the
// card's width; a value that can expand (an InspectorValue) fills the rest and aligns its
// text right, any other value sits at the right edge.
class InspectorRow : public QWidget {
  Q_OBJECT
 public:
  // The row takes ownership of `value`.
  InspectorRow(const QString& label, QWidget* value, QWidget* parent = nullptr);

  QString label() const;
  QWidget* value() const { return m_value; }

 private:
  QLabel* m_label;
  QWidget* m_value;
};
