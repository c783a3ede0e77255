#pragma once

#include <QWidget>

// Holds one child centred horizontally at most `maxWidth` wide (and never wider than the
// child's own maximum), with `spaceAbove` over it; its height follows the child's
// height for the width it gets. The column of the search empty state is made of these.
class CentredBox : public QWidget {
  Q_OBJECT
 public:
  CentredBox(QWidget* child, int maxWidth, int spaceAbove, QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int childWidth(int width) const;
  int childHeight(int width) const;

  QWidget* m_child;
  int m_maxWidth;
  int m_spaceAbove;
};

// A vertical scroll area whose content takes the full width and at least the visible height,
// with its height for that width when it is taller; the content centres itself.
class FillingScrollArea : public QWidget {
  Q_OBJECT
 public:
  explicit FillingScrollArea(QWidget* parent = nullptr);

  // Replaces the content; the old one is deleted later, so a button of it may still be
  // running its click.
  void setContent(QWidget* content);
  QWidget* content() const { return m_content; }
  int scrollValue() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();

  class QScrollArea* m_area;
  QWidget* m_content = nullptr;
};
