#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;
class SymbolView;

// A tinted box with an icon, a bold title, a wrapping text and optional actions under it. The
// fill follows the tint (warn, danger, else accent); a stroked callout has the danger border.
class Callout : public QWidget {
  Q_OBJECT
 public:
  Callout(const QString& symbol, const QString& title, const QString& text, const QColor& tint, bool stroked = false,
          QWidget* parent = nullptr);

  void set(const QString& symbol, const QString& title, const QString& text, const QColor& tint);
  void addAction(QWidget* action);

  QString title() const;
  QString text() const;
  QColor tint() const { return m_tint; }
  QColor fill() const;
  bool stroked() const { return m_stroked; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_tint;
  bool m_stroked;
  QWidget* m_iconBox;
  SymbolView* m_icon = nullptr;
  QLabel* m_title;
  QLabel* m_text;
  QVBoxLayout* m_column;
};

// A small tinted label; the fill follows the tint (secondary text: elevated; warn; danger; else
// accent).
class Badge : public QWidget {
  Q_OBJECT
 public:
  Badge(const QString& text, const QColor& tint, QWidget* parent = nullptr);

  void set(const QString& text, const QColor& tint);
  QString text() const { return m_text; }
  QColor tint() const { return m_tint; }
  QColor fill() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  QColor m_tint;
};
