#pragma once

#include <QString>
#include <QWidget>

// The empty state of a table or pane: a large symbol over a title and a description,
// centred in the space given. Painted, so no text is read as markup.
class ContentUnavailableView : public QWidget {
  Q_OBJECT
 public:
  ContentUnavailableView(const QString& symbol, const QString& title, const QString& description,
                         QWidget* parent = nullptr);

  void setContent(const QString& symbol, const QString& title, const QString& description);
  QString symbol() const { return m_symbol; }
  QString title() const { return m_title; }
  QString description() const { return m_description; }

  QSize minimumSizeHint() const override { return {120, 120}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  QString m_title;
  QString m_description;
};
