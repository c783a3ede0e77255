#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <functional>

#include "views/kit/RoundedBox.h"

class AskProseText;

// A Markdown table of an answer: a header row on the alternate row colour, a line, body rows
// alternating from the panel colour, all in a rounded bordered frame. Every row has as many cells
// as the widest row (missing cells are blank); each cell's text goes through `style`.
class AskTableView : public RoundedBox {
  Q_OBJECT
 public:
  // Fills one cell with the text of that cell (inline Markdown and chips in the answer view).
  using CellStyle = std::function<void(AskProseText& cell, const QString& text)>;

  AskTableView(const QStringList& header, const QList<QStringList>& rows, CellStyle style = {},
               const QColor& outside = QColor(), QWidget* parent = nullptr);

  static int columnCount(const QStringList& header, const QList<QStringList>& rows);
  // A cell of each row, header first; for tests and the live refresh.
  const QList<QList<AskProseText*>>& cells() const { return m_cells; }
  // The background of each row, header first.
  QList<QColor> rowColours() const;

  // Plain text into a cell, for tables without live data.
  static void plainStyle(AskProseText& cell, const QString& text);

 private:
  QWidget* row(const QStringList& texts, int width, bool isHeader, const QColor& background);

  CellStyle m_style;
  QList<QList<AskProseText*>> m_cells;
  QList<RoundedBox*> m_rows;
};
