#pragma once

#include <QAbstractButton>
#include <QFont>

// A filter chip of the table filter bars: 11.5 px text in a rounded capsule, accent text on the
// dim accent fill when selected, secondary text on the elevated fill otherwise. A trailing
// symbol (a menu's chevron) may follow the text. It takes no keyboard focus of its own.
class FilterChip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit FilterChip(const QString& text, QWidget* parent = nullptr);

  bool isSelected() const { return m_selected; }
  void setSelected(bool selected);
  // Semibold while selected (the filter chips) or always regular (a menu's chip).
  void setBoldWhenSelected(bool bold);
  void setTrailingSymbol(const QString& symbol);
  QString trailingSymbol() const { return m_symbol; }

  QColor foreground() const;
  QColor fill() const;
  QColor border() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QFont currentFont() const;

  bool m_selected = false;
  bool m_boldWhenSelected = true;
  QString m_symbol;
};
