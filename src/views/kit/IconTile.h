#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A 44 × 44 tile: a symbol at 18 in `tint` on a rounded `fill` with a 1 px `stroke` border.
class IconTile : public QWidget {
  Q_OBJECT
 public:
  IconTile(const QString& symbol, const QColor& tint, const QColor& fill, const QColor& stroke,
           QWidget* parent = nullptr);

  QString symbol() const { return m_symbol; }
  QSize sizeHint() const override { return {44, 44}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  QColor m_tint;
  QColor m_fill;
  QColor m_stroke;
};
