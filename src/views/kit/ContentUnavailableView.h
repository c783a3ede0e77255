#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The empty state of a table or pane: a large symbol over a title and a description,
// centred in the space given.
class ContentUnavailableView : public QWidget {
  Q_OBJECT
 public:
  ContentUnavailableView(const QString& symbol, const QString& title, const QString& description,
                         QWidget* parent = nullptr);

  void setContent(const QString& symbol, const QString& title, const QString& description);
  QString symbol() const { return m_symbol; }
  QString title() const;
  QString description() const;

 private:
  QString m_symbol;
  QLabel* m_image = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_description = nullptr;
};
