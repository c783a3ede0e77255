#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QWidget>

// The painted pieces of the tray panel.

// One figure: a small spaced caption over a large monospaced value that shrinks to 70 % before
// it is cut.
class PanelTile : public QWidget {
  Q_OBJECT
 public:
  struct Face {
    QString caption;
    QString value;
    QColor tint;
    bool operator==(const Face&) const = default;
  };

  explicit PanelTile(QWidget* parent = nullptr);
  void setFace(const Face& face);
  const Face& face() const { return m_face; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Face m_face;
};

// Forty bottom-aligned bars of CPU fractions, 24 px high, a zero still 1 px.
class PanelSparkline : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBars = 40;
  static constexpr qreal kHeight = 24;

  explicit PanelSparkline(QWidget* parent = nullptr);
  void setValues(const QList<double>& values);
  const QList<double>& values() const { return m_values; }
  // Height and colour of one bar for a value.
  static qreal barHeight(double value);
  static QColor barColor(double value);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<double> m_values;
};

// A painted button that remembers whether the pointer is over it.
class PanelHoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  using QAbstractButton::QAbstractButton;

 protected:
  bool hovered() const { return m_hover || isDown(); }
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  bool m_hover = false;
};

// A finding in the panel: severity dot, title and process name; the whole row is the button.
class PanelFindingRow : public PanelHoverButton {
  Q_OBJECT
 public:
  PanelFindingRow(const QColor& dot, const QString& title, const QString& processName, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QString title() const { return m_title; }
  QString processName() const { return m_processName; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor m_dot;
  QString m_title;
  QString m_processName;
};

// A text action of the panel in its tint.
class PanelAction : public PanelHoverButton {
  Q_OBJECT
 public:
  PanelAction(const QString& caption, const QColor& tint, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QColor tint() const { return m_tint; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor m_tint;
};
