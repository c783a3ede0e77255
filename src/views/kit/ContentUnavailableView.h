#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The empty state of a table or pane: a large symbol over a title and a description,
// centred in the space given.
class ContentUnavailableView : public QWidget {
  Q_OBJECT
 public:
  ContentUnavailableView(const QString& symbol, const QString& title, const QString& description,
                         QWidget* parent = nullptr);

  // The symbol is drawn in the tertiary text colour unless a view gives its own.
  void setContent(const QString& symbol, const QString& title, const QString& description,
                  const QColor& symbolColour = QColor());
  QString symbol() const { return m_symbol; }
  QColor symbolColour() const { return m_colour; }
  QString title() const;
  QString description() const;

  // A way out under the description, in the empty state's primary button; an empty title
  // removes it. The action runs on a click.
  void setAction(const QString& title, std::function<void()> action);
  // The button, none while there is no action.
  QPushButton* actionButton() const;

 private:
  QString m_symbol;
  QColor m_colour;
  qreal m_ratio = 0;  // of the pixmap shown; none yet
  QLabel* m_image = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_description = nullptr;
  QWidget* m_actionRow = nullptr;
  QPushButton* m_action = nullptr;
  std::function<void()> m_run;
};
