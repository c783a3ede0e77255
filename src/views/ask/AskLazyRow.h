#pragma once

#include <QWidget>
#include <functional>

// A transcript row whose widget is made only once it is wanted (near the viewport): until then it
// stands in at an estimated height, so a long chat opens without building every answer.
class AskLazyRow : public QWidget {
  Q_OBJECT
 public:
  AskLazyRow(int estimate, std::function<QWidget*()> make, QWidget* parent = nullptr);

  bool isBuilt() const { return m_content != nullptr; }
  // The row's widget, made now when it was not yet.
  QWidget* build();
  QWidget* content() const { return m_content; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The height an answer of `text` takes at `width`, from its lines alone: close enough that the
  // scroll bar does not jump when the answer is made.
  static int estimate(const QString& text, int width);

 private:
  int m_estimate = 0;
  std::function<QWidget*()> m_make;
  QWidget* m_content = nullptr;
};
