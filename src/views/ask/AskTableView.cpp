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
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QStringLiteral("\u2026");
}

QTextTable* tableOf(const QTextDocument* document) {
  for (QTextFrame* frame : document->rootFrame()->childFrames())
    if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
  return nullptr;
}

}  // namespace

AskTableView::AskTableView(const QStringList& header, const QList<QStringList>& rows, CellReader read,
                           const AskLiveContext* context, const QColor& outside, QWidget* parent)
    : AskTableView(shape(header, rows), sheet(header, rows, read ? read : CellReader(InlineText::plainText)), context,
                   outside, parent) {}

AskTableView::AskTableView(const Shape& shape, const AskSheet& cells, const AskLiveContext* context,
                           const QColor& outside, QWidget* parent)
    : RoundedBox(Theme::bgPanel(), Theme::stroke(), 9, parent),
      m_shape(shape),
      m_text(new AskProseText(Fonts::system(12.5), Theme::textPrimary())) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_text->setSheet(cells, context);
  layout->addWidget(m_text);
  clipChildren(outside.isValid() ? outside : Theme::bgApp());
}

AskTableView::Shape AskTableView::shape(const QStringList& header, const QList<QStringList>& rows) {
  Shape shape;
  shape.kept = int(std::min<qsizetype>(header.size(), kMaxColumns));
  qsizetype widest = header.size();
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
  const QTextTable* table = tableOf(m_text->document());
  if (!table || row >= table->rows() || column >= table->columns()) return {};
  const QTextTableCell cell = table->cellAt(row, column);
  QTextCursor cursor = cell.firstCursorPosition();
  cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return cursor.selectedText();
}

AskStyledText AskTableView::cell(int row, int column) const {
  return m_text->styledParagraph(qsizetype(row) * m_shape.columns() + column);
}

QList<QColor> AskTableView::rowColours() const {
  QList<QColor> colours;
  const QTextTable* table = tableOf(m_text->document());
  if (!table) return colours;
  for (int row = 0; row < table->rows(); ++row)
    colours.append(table->cellAt(row, 0).format().background().color());
  return colours;
}
