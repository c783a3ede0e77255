#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

// A small status pill: a 6 × 6 dot and a semibold 11 px text on a rounded, bordered fill.
// The live and root pills of the title bar and the menu-bar panel are made from it.
class PillLabel : public QWidget {
  Q_OBJECT
 public:
  struct Look {
    QString text;
    QColor foreground;  // the dot and the text
    QColor fill;
    QColor border;      // drawn 1 px inside the shape
  };

  explicit PillLabel(QWidget* parent = nullptr);

  const Look& look() const { return m_look; }
  QString text() const { return m_look.text; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  static QSize idealSize(const QString& text);
  static void paint(QPainter& painter, const QRectF& box, const Look& look);

 protected:
  void setLook(Look look);
  void paintEvent(QPaintEvent* event) override;

 private:
  Look m_look;
};

// "Live · <interval>" in the accent colour, or "Paused" in the tertiary colour.
class LivePillLabel : public PillLabel {
  Q_OBJECT
 public:
  LivePillLabel(bool isLive, const QString& intervalLabel, QWidget* parent = nullptr);

  void setState(bool isLive, const QString& intervalLabel);
  bool isLive() const { return m_isLive; }

  static QString textFor(bool isLive, const QString& intervalLabel);

 private:
  bool m_isLive = false;
};

// "ROOT" in the danger colour; shown only while the application runs as root.
class RootPillLabel : public PillLabel {
  Q_OBJECT
 public:
  explicit RootPillLabel(QWidget* parent = nullptr);
};
