#pragma once

#include <QString>
#include <QWidget>

class TextBlock;

// A calm notice of one line across a view: the information symbol and the sentence (elided,
// the whole of it in the tool tip) on the panel colour with a line under it, and a dismiss cross
// when it may be dismissed. The sentence is never read as markup.
class NoticeLine : public QWidget {
  Q_OBJECT
 public:
  explicit NoticeLine(const QString& text, bool dismissable = true, QWidget* parent = nullptr);

  QString text() const { return m_text; }

 Q_SIGNALS:
  void dismissed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
};
