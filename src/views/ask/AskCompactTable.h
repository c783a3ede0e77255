#pragma once

#include "views/kit/RoundedBox.h"

class QLabel;

// The frame of an answer's process and port tables: a captioned header strip, a line, the rows
// as the caller built them and, when rows were left out, "and N more".
class AskCompactTable : public RoundedBox {
  Q_OBJECT
 public:
  // Takes ownership of `header` and `rows`. Text in the header that sets no font or colour of its
  // own gets the caption style.
  AskCompactTable(int overflow, QWidget* header, QWidget* rows, const QColor& outside = QColor(),
                  QWidget* parent = nullptr);

  static QString overflowText(int overflow);
  // The closing line; none when nothing was left out.
  QLabel* overflowLine() const { return m_overflow; }

 private:
  QLabel* m_overflow = nullptr;
};
