#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// One line of plain text in a table cell or widget row, elided when the cell is narrower; its
// text and colour change in place, so a refresh never rebuilds the row. Outside text is drawn
// isolated with its controls made visible; the tooltip, if any, is set by the owner.
class AskCell : public QWidget {
  Q_OBJECT
 public:
  // `width` > 0 fixes the cell's width; otherwise it takes what the row leaves it.
  AskCell(const QString& text, const QFont& font, const QColor& colour, int width = 0,
          Qt::Alignment alignment = Qt::AlignLeft, Qt::TextElideMode elide = Qt::ElideRight,
          QWidget* parent = nullptr);

  void setText(const QString& text);
  void setColour(const QColor& colour);
  QString text() const { return m_text; }
  const QColor& colour() const { return m_colour; }
  const QFont& textFont() const { return m_font; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  QString m_shown;
  QFont m_font;
  QColor m_colour;
  int m_width;
  Qt::Alignment m_alignment;
  Qt::TextElideMode m_elide;
};

// A small filled circle, the signature mark beside a signature text.
class AskDot : public QWidget {
  Q_OBJECT
 public:
  explicit AskDot(const QColor& colour, int size = 6, QWidget* parent = nullptr);
  void setColour(const QColor& colour);
  const QColor& colour() const { return m_colour; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_colour;
};
