#pragma once

#include <QAbstractButton>
#include <QColor>

// The face of a pane's action button, and the button itself: a symbol and a title in `tint`
// on a rounded `fill` with a 1 px `border`. It hugs its content unless it `expands` to the
// width offered. A disabled action is drawn at 0.4 opacity.
class InspectorActionLabel : public QAbstractButton {
  Q_OBJECT
 public:
  struct Colours {
    QColor tint;
    QColor fill;
    QColor border;
  };
  static Colours neutral();
  static Colours destructive();

  InspectorActionLabel(const QString& title, const QString& systemImage, const QColor& tint, const QColor& fill,
                       const QColor& border, bool expands = false, QWidget* parent = nullptr);
  InspectorActionLabel(const QString& title, const QString& systemImage, const Colours& colours,
                       bool expands = false, QWidget* parent = nullptr);

  QString title() const { return text(); }
  QString systemImage() const { return m_systemImage; }
  const Colours& colours() const { return m_colours; }
  bool expands() const { return m_expands; }
  // The opacity the face is drawn at: 1, or 0.4 while disabled.
  qreal faceOpacity() const { return isEnabled() ? 1.0 : 0.4; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString m_systemImage;
  Colours m_colours;
  bool m_expands;
};
