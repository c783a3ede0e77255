#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QBoxLayout;
class QDialog;
class QVBoxLayout;

// Small pieces the Ask view's panes share.
namespace AskViewParts {

// A label that never reads its text as markup.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, bool wrap = false, QWidget* parent = nullptr);
void setColour(QLabel* label, const QColor& colour);
// A window-modal sheet of a fixed width on the panel colour; gives its column.
QVBoxLayout* sheetColumn(QDialog* sheet, int width);

}  // namespace AskViewParts

// A plain button drawn as a rounded rectangle with a fill and a 1 px inner border; its content is
// the widgets of its row, and the whole rectangle takes clicks.
class AskBoxButton : public QAbstractButton {
  Q_OBJECT
 public:
  AskBoxButton(qreal radius, QWidget* parent = nullptr);
  QBoxLayout* row() const { return m_row; }
  // Adds a widget to the row; it lets clicks through to the button.
  QWidget* add(QWidget* widget, int stretch = 0);
  void setLook(const QColor& fill, const QColor& border);
  const QColor& fill() const { return m_fill; }
  const QColor& border() const { return m_border; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QBoxLayout* m_row;
  qreal m_radius;
  QColor m_fill;
  QColor m_border;
};


