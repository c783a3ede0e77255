#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

// A clickable search token (field key and value) on a rounded, bordered tint.
class TokenChip : public QAbstractButton {
  Q_OBJECT
 public:
  TokenChip(const QString& key, const QString& value, bool bold, const QColor& fill, const QColor& stroke,
            const QMargins& margins, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_fill;
  QColor m_stroke;
};
