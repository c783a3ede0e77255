/*
 * Turns a header and rows into one flat list of cell paragraphs, header first, and shows it as a
 * stack of text views. The shape decides which columns and rows are kept, the sheet holds exactly
 * that many paragraphs per row, and makeMore cuts the next run of rows from it until none are
 * left. Lookups by table row go the other way: they find the slice whose range holds the row, then
 * the row within it. They answer only for rows already made.
 */
#include "views/ask/AskTableView.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>
#include <limits>

#include "views/ask/AskProseText.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

QString capped(const QString& text) {
  if (text.size() <= AskTableView::kMaxCellChars) return text;
  qsizetype cut = AskTableView::kMaxCellChars;
  // A cut between the two halves of a surrogate pair would leave a broken character, so the first
  // half goes too: 1999 characters are then kept before the ellipsis, not 2000.
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QStringLiteral("\u2026");
}

// The first table directly under the root frame, or null when the document has none.
QTextTable* tableOf(const QTextDocument* document) {
  for (QTextFrame* frame : document->rootFrame()->childFrames())
    if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
  return nullptr;
}

}  // namespace

AskTableView::AskTableView(const QStringList& header, const QList<QStringList>& rows, CellReader read,
                           const AskLiveContext* context, const QColor& outside, QWidget* parent)
    : AskTableView(shape(header, rows), sheet(header, rows, read ? read : CellReader(InlineText::plainText)), context,
                   Making::atOnce, outside, parent) {}

AskTableView::AskTableView(const Shape& shape, AskSheet cells, const AskLiveContext* context, Making making,
                           const QColor& outside, QWidget* parent)
    : RoundedBox(Theme::bgPanel(), Theme::stroke(), 9, parent),
      m_shape(shape),
      m_cells(std::move(cells)),
      m_context(context) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const int columns = std::max(1, m_cells.columns);
  // Rounded up, so that a short last row counts: 10 paragraphs in 3 columns make (10 + 2) / 3 = 4
  // rows.
  m_rowCount = int((m_cells.paragraphs.size() + columns - 1) / columns);
  clipChildren(outside.isValid() ? outside : Theme::bgApp());
  // The header (and the first rows) at once, so that the table never stands empty.
  do makeMore();
  while (making == Making::atOnce && !isComplete());
}

void AskTableView::makeMore() {
  // With no rows the table is complete from the start; the second test still lets the first slice
  // be made.
  if (isComplete() && !m_slices.isEmpty()) return;
  const int columns = std::max(1, m_cells.columns);
  // A row's characters plus kCellCost for each cell, so that empty cells cost something too: three
  // cells of 10 characters come to 3 * (10 + 32) = 126.
  const auto rowCost = [&](int row) {
    qsizetype chars = 0;
    for (qsizetype p = qsizetype(row) * columns; p < std::min(qsizetype(row + 1) * columns, m_cells.paragraphs.size()); ++p) {
      const auto [first, last] = m_cells.runsOf(p);
      for (qsizetype r = first; r < last; ++r) chars += m_cells.text.runs[r].text.size();
      chars += kCellCost;
    }
    return chars;
  };
  // An ordinary table in one slice (a view each costs more than its share of a large table);
  // a larger one in rows up to the slice's room, at least one.
  const qsizetype room = m_nextRow == 0 && m_cells.characters() + m_cells.paragraphs.size() * kCellCost <= kWholeChars
                             ? kWholeChars
                             : kSliceChars;
  int end = m_nextRow;
  // The row that crosses the room is still taken. With rows of 208 and a room of 4000, 19 rows
  // come to 3952, so a 20th is added and the slice ends at 4160. A single row above the room gets
  // a slice to itself.
  for (qsizetype chars = 0; end < m_rowCount && (end == m_nextRow || chars < room); ++end) chars += rowCost(end);
  auto* slice = new AskProseText(Fonts::system(12.5), Theme::textPrimary());
  // At the table's width before its text is set, so that the text is laid out once.
  if (isVisible()) slice->resize(width(), slice->height());
  slice->setSheet(m_cells.rows(m_nextRow, end), m_context);
  m_nextRow = end;
  m_slices.append(slice);
  layout()->addWidget(slice);
  if (isVisible()) slice->show();
  // The slices have their own rows by now, so the whole set can go. m_rowCount is kept apart from
  // it, and isComplete stays true.
  if (isComplete()) m_cells = AskSheet();
}

void AskTableView::refreshLive() {
  for (AskProseText* slice : std::as_const(m_slices)) slice->refreshLive();
}

// With slices starting at rows 0 and 20, row 25 is row 5 of the second. A row past the end, or not
// made yet, gives a null slice, which callers must check.
std::pair<AskProseText*, int> AskTableView::sliceOf(int row) const {
  for (AskProseText* slice : m_slices) {
    const int first = slice->sheet().firstRow;
    const int columns = std::max(1, slice->sheet().columns);
    const int count = int((slice->sheet().paragraphs.size() + columns - 1) / columns);
    if (row >= first && row < first + count) return {slice, row - first};
  }
  return {nullptr, 0};
}

AskTableView::Shape AskTableView::shape(const QStringList& header, const QList<QStringList>& rows) {
  Shape shape;
  shape.kept = int(std::min<qsizetype>(header.size(), kMaxColumns));
  qsizetype widest = header.size();
  // Every row is measured, even those past kMaxRows. A header of 3 columns over a row of 5 cells
  // gives 3 kept and 2 folded.
  for (const QStringList& row : rows) widest = std::max(widest, row.size());
  shape.folded = int(std::min<qsizetype>(widest - shape.kept, std::numeric_limits<int>::max()));
  shape.rows = int(std::min<qsizetype>(rows.size(), kMaxRows));
  shape.left = rows.size() - shape.rows;
  return shape;
}

QString AskTableView::foldedText(int folded) {
  return QStringLiteral("\u2026 ") + QString::number(folded) +
         (folded == 1 ? QStringLiteral(" more column") : QStringLiteral(" more columns"));
}

// Each row adds exactly s.columns() paragraphs, missing cells as empty ones; finding a cell by row
// * columns + column depends on it.
AskSheet AskTableView::sheet(const QStringList& header, const QList<QStringList>& rows, const CellReader& read) {
  const Shape s = shape(header, rows);
  AskSheet sheet;
  sheet.columns = s.columns();
  const auto addRow = [&](const QStringList& cells, bool isHeader) {
    const auto kind = isHeader ? AskSheet::Paragraph::Kind::headerCell : AskSheet::Paragraph::Kind::cell;
    for (int i = 0; i < s.kept; ++i) sheet.add(kind, read(i < cells.size() ? capped(cells[i]) : QString()));
    if (s.folded == 0) return;
    if (isHeader) {
      sheet.add(kind, InlineText::plainText(foldedText(s.folded)));
      return;
    }
    // The rest of the row, as written, up to the cell cap.
    QString rest;
    // Joining stops once the text is past the cap, however many cells remain, and capped() then
    // trims it. Under a header of 3, the cells a to e leave "d | e" here.
    for (qsizetype i = s.kept; i < cells.size() && rest.size() <= kMaxCellChars; ++i)
      rest += (i > s.kept ? QStringLiteral(" | ") : QString()) + cells[i];
    sheet.add(kind, read(capped(rest)));
  };
  addRow(header, true);
  for (int r = 0; r < s.rows; ++r) addRow(rows[r], false);
  if (s.left > 0)
    sheet.footnote = QStringLiteral("and ") + QString::number(s.left) +
                     (s.left == 1 ? QStringLiteral(" more row") : QStringLiteral(" more rows"));
  return sheet;
}

QString AskTableView::cellText(int row, int column) const {
  const auto [slice, at] = sliceOf(row);
  const QTextTable* table = slice ? tableOf(slice->document()) : nullptr;
  if (!table || at >= table->rows() || column >= table->columns()) return {};
  const QTextTableCell cell = table->cellAt(at, column);
  QTextCursor cursor = cell.firstCursorPosition();
  cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return cursor.selectedText();
}

AskStyledText AskTableView::cell(int row, int column) const {
  const auto [slice, at] = sliceOf(row);
  if (!slice || column >= m_shape.columns()) return {};
  // Paragraphs run row by row: in 4 columns, column 2 of the slice's row 5 is paragraph 5 * 4 + 2
  // = 22.
  return slice->styledParagraph(qsizetype(at) * m_shape.columns() + column);
}

QList<QColor> AskTableView::rowColours() const {
  QList<QColor> colours;
  for (const AskProseText* slice : m_slices) {
    const QTextTable* table = tableOf(slice->document());
    if (!table) continue;
    for (int row = 0; row < table->rows(); ++row)
      colours.append(table->cellAt(row, 0).format().background().color());
  }
  return colours;
}
