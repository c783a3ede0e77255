#pragma once

#include <QScrollArea>

// Holds a wide view at least `minWidth` wide: it fills the offered width exactly when
// that is larger, and scrolls sideways when the offered width is smaller.
class HorizontalOverflow : public QScrollArea {
  Q_OBJECT
 public:
  HorizontalOverflow(QWidget* content, int minWidth, QWidget* parent = nullptr);

  int minWidth() const { return m_minWidth; }
  void setMinWidth(int minWidth);

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  void fitContent();

  int m_minWidth;
};

// Wraps `content` in a HorizontalOverflow with the given minimum width.
HorizontalOverflow* horizontalOverflow(QWidget* content, int minWidth, QWidget* parent = nullptr);
