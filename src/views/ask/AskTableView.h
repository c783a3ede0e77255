#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <functional>

#include "models/InlineMarkdown.h"
#include "views/ask/AskChips.h"
#include "views/ask/AskLiveContext.h"
#include "views/ask/AskSheet.h"
#include "views/ask/AskSliced.h"
#include "views/kit/RoundedBox.h"

class AskProseText;

// A Markdown table of an answer: a header row on the alternate row colour, a line, body rows
// alternating from the panel colour, all in a rounded bordered frame.
// Its cost is bounded by what it shows: the header's columns up to a cap, cells past them folded
// into a last "…" column that the header counts; rows up to a cap, the rest counted under the
// table; no row is padded past the header's width. A table of more than kWholeChars characters is
// drawn in text views of at most kSliceChars characters each, stacked, whose columns line up (each
// has the same share of the width), so that it can be made a slice at a time.
class AskTableView : public RoundedBox, public AskLivePart, public AskSliced {
  Q_OBJECT
 public:
  // Reads one cell's text (inline Markdown in the answer view; plain text by default).
  using CellReader = std::function<InlineText(const QString& text)>;

  static constexpr int kMaxColumns = 8;
  static constexpr int kMaxRows = 200;
  static constexpr int kMaxCellChars = 2000;
  // A slice holds rows up to this many characters (at least one row); a cell counts as kCellCost.
  static constexpr qsizetype kSliceChars = 4000;
  static constexpr qsizetype kWholeChars = 16000;
  static constexpr qsizetype kCellCost = 32;

  // What of a table is shown.
  struct Shape {
    int kept = 0;       // the header's columns shown as they are
    int folded = 0;     // columns past them, folded into the last "…" column
    int rows = 0;       // body rows shown
    qsizetype left = 0; // body rows left out
    int columns() const { return kept + (folded > 0 ? 1 : 0); }
  };

  // At once: every slice is made now; in slices: the first now, the others by makeMore.
  enum class Making { atOnce, inSlices };

  // Chips in cells follow `context` when one is given.
  AskTableView(const QStringList& header, const QList<QStringList>& rows, CellReader read = {},
               const AskLiveContext* context = nullptr, const QColor& outside = QColor(), QWidget* parent = nullptr);
  // From the shape and cells read beforehand (`sheet` of the same rows).
  AskTableView(const Shape& shape, AskSheet cells, const AskLiveContext* context = nullptr,
               Making making = Making::atOnce, const QColor& outside = QColor(), QWidget* parent = nullptr);

  static Shape shape(const QStringList& header, const QList<QStringList>& rows);
  static AskSheet sheet(const QStringList& header, const QList<QStringList>& rows, const CellReader& read);
  // The header of the "…" column.
  static QString foldedText(int folded);

  // Whether every slice is made, and making the next one.
  bool isComplete() const override { return m_nextRow >= m_rowCount; }
  void makeMore() override;

  const Shape& shown() const { return m_shape; }
  // The text views made so far, top to bottom; the first holds the header.
  const QList<AskProseText*>& slices() const { return m_slices; }
  // The cell's characters as shown; row 0 is the header.
  QString cellText(int row, int column) const;
  // The cell's runs as drawn, chips in place.
  AskStyledText cell(int row, int column) const;
  // The background of each row made, header first.
  QList<QColor> rowColours() const;

  void refreshLive() override;

 private:
  // The slice that holds a table row, and the row within it.
  std::pair<AskProseText*, int> sliceOf(int row) const;

  Shape m_shape;
  AskSheet m_cells;  // every row shown, until all are made
  const AskLiveContext* m_context;
  QList<AskProseText*> m_slices;
  int m_rowCount = 0;  // the header and the body rows shown
  int m_nextRow = 0;
};
