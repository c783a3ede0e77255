#pragma once

#include <QScrollArea>

#include "views/ask/AskSliced.h"

class QLabel;
class QVBoxLayout;

// A code block of an answer: its lines exactly as written, monospaced, selectable and never
// wrapped, scrolling sideways when wider than the answer. The lines are drawn in labels of at
// most kPieceChars characters each (a longer line has one of its own), stacked, so that a long
// block can be made a piece at a time.
class AskCodeBlock : public QScrollArea, public AskSliced {
  Q_OBJECT
 public:
  static constexpr qsizetype kPieceChars = 8000;

  // At once: every piece is made now; in pieces: the first now, the others by makeMore.
  enum class Making { atOnce, inPieces };

  explicit AskCodeBlock(const QString& code, Making making = Making::atOnce, QWidget* parent = nullptr);

  QString code() const { return m_code; }
  // The labels made so far, top to bottom.
  QList<QLabel*> pieces() const;

  bool isComplete() const override { return m_made >= m_code.size() && m_pieces > 0; }
  void makeMore() override;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitHeight();

  QString m_code;        // as written; each piece shows its controls
  qsizetype m_made = 0;  // characters of m_code in pieces made
  int m_pieces = 0;
  QWidget* m_lines;
  QVBoxLayout* m_column;
};
