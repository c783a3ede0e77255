#pragma once

#include <QScrollArea>

class QLabel;

// A code block of an answer: its lines exactly as written, monospaced, selectable and never
// wrapped, scrolling sideways when wider than the answer.
class AskCodeBlock : public QScrollArea {
  Q_OBJECT
 public:
  explicit AskCodeBlock(const QString& code, QWidget* parent = nullptr);

  QString code() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitHeight();
  QLabel* m_label;
};
