#pragma once

#include <QString>
#include <QWidget>

class QPainter;

// A one-line monospaced token: `key` in the accent colour (bold when asked) directly
// followed by `value` in the primary text colour. Painted, so no text is ever markup.
class TokenText : public QWidget {
  Q_OBJECT
 public:
  TokenText(const QString& key, const QString& value, qreal size, bool bold, QWidget* parent = nullptr);

  QString key() const { return m_key; }
  QString value() const { return m_value; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  static QSizeF idealSize(const QString& key, const QString& value, qreal size, bool bold);
  static void paint(QPainter& painter, const QPointF& topLeft, const QString& key, const QString& value, qreal size,
                    bool bold);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_key;
  QString m_value;
  qreal m_size;
  bool m_bold;
};
