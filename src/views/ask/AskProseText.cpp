#include "views/ask/AskProseText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtMath>

#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/Theme.h"

AskProseText::AskProseText(const QFont& font, const QColor& colour, qreal extraLineSpacing, QWidget* parent)
    : QTextEdit(parent), m_font(font), m_colour(colour), m_extraLineSpacing(extraLineSpacing) {
  SelectableText::setUpReadOnly(*this, font, colour);
  // The pointer turns into a hand over links.
  viewport()->setMouseTracking(true);
}

void AskProseText::setSource(const InlineText& text, const AskLiveContext* context) {
  AskSheet sheet;
  sheet.add(AskSheet::Paragraph::Kind::text, text);
  setSheet(std::move(sheet), context);
}

void AskProseText::setSheet(AskSheet sheet, const AskLiveContext* context) {
  // Moved in, so that clearing its chips below copies nothing.
  m_sheet = std::move(sheet);
  m_context = context;
  m_chips = context ? AskChips::chipRuns(m_sheet.text) : QList<AskChips::ChipRun>();
  // A chip's own characters are never shown again: only its link and label are kept.
  for (const AskChips::ChipRun& chip : std::as_const(m_chips)) m_sheet.text.runs[chip.run].text = QString();
  m_labels = labels();
  render();
}

AskStyledText AskProseText::styled() const { return styledRuns(0, m_sheet.text.runs.size()); }

AskStyledText AskProseText::styledParagraph(qsizetype index) const {
  const auto [first, end] = m_sheet.runsOf(index);
  return styledRuns(first, end);
}

AskStyledText AskProseText::styledRuns(qsizetype first, qsizetype end) const {
  AskStyledText out;
  out.reserve(end - first);
  for (qsizetype r = first; r < end; ++r) out.append(styledRun(r));
  return out;
}

AskStyledRun AskProseText::styledRun(qsizetype index) const {
  const InlineRun& run = m_sheet.text.runs[index];
  // Chips are in the order of their runs.
  const auto chip = std::lower_bound(m_chips.cbegin(), m_chips.cend(), index,
                                     [](const AskChips::ChipRun& c, qsizetype i) { return c.run < i; });
  if (chip == m_chips.cend() || chip->run != index) return {run, false};
  // The run's own characters and emphasis give way to the chip.
  InlineRun shown;
  const QString& label = m_labels[chip - m_chips.cbegin()];
  shown.text = AskChips::chipText(label.isNull() ? AskChips::plainLabel(*chip) : label);
  shown.link = run.link;
  return {shown, true};
}

QStringList AskProseText::labels() const {
  QStringList out;
  out.reserve(m_chips.size());
  for (const auto& chip : m_chips) {
    QString label = AskChips::label(chip, *m_context->store, m_context->snapshot);
    // An answer can name a great many processes that are not known: their plain label is not kept.
    out.append(label == AskChips::plainLabel(chip) ? QString() : std::move(label));
  }
  return out;
}

void AskProseText::refreshLive() {
  if (m_chips.isEmpty()) return;
  // Only the labels can change; the runs were read once.
  QStringList now = labels();
  if (now == m_labels) return;
  m_labels = std::move(now);
  // A parked sheet shows the new labels when it is laid out again.
  if (!m_parked) render();
}

void AskProseText::park() {
  if (m_parked) return;
  // The hint's width is read from the document, which goes.
  sizeHint();
  m_parkedSize = {width(), heightForWidth(width())};
  m_parked = true;
  m_starts.clear();
  document()->clear();
}

void AskProseText::unpark() {
  if (!m_parked) return;
  m_parked = false;
  render();
}

QTextCharFormat AskProseText::format(const AskStyledRun& styled, const QFont& font, const QColor& colour) const {
  const InlineRun& run = styled.run;
  QTextCharFormat format;
  format.setFont(font);
  format.setForeground(colour);
  if (styled.chip) {
    format.setFont(Fonts::system(12.5, QFont::Medium));
    format.setForeground(Theme::textPrimary());
    format.setBackground(Theme::bgElevated());
    return format;
  }
  if (run.strong) format.setFontWeight(QFont::DemiBold);
  if (run.emphasis) format.setFontItalic(true);
  if (run.strike) format.setFontStrikeOut(true);
  if (run.code) {
    const QFont mono = Fonts::monospaced(std::max(9, QFontInfo(font).pixelSize() - 1));
    format.setFontFamilies(mono.families());
    format.setFontFixedPitch(true);
    format.setBackground(Theme::bgElevated());
  }
  if (!run.link.isEmpty()) {
    format.setForeground(Theme::info());
    format.setFontUnderline(true);
  }
  return format;
}

namespace {

// A chip's text is already isolated; other text shows its controls, and is never read as markup.
QString shown(const AskStyledRun& styled) {
  return styled.chip ? styled.run.text : OutsideText::visibleControls(styled.run.text);
}

}  // namespace

void AskProseText::render() {
  QTextDocument* doc = document();
  doc->clear();
  m_starts.clear();
  m_starts.reserve(m_sheet.text.runs.size());
  QTextCursor cursor(doc);
  // One edit block: the document is laid out once at its end, not again after every run.
  cursor.beginEditBlock();
  if (m_sheet.columns > 0) {
    renderTable(cursor);
  } else {
    const QFont heading = [this] {
      QFont f = m_font;
      f.setWeight(QFont::DemiBold);
      return f;
    }();
    const QFontMetricsF metrics(m_font);
    for (qsizetype p = 0; p < m_sheet.paragraphs.size(); ++p) {
      const AskSheet::Paragraph& paragraph = m_sheet.paragraphs[p];
      QTextBlockFormat block;
      if (m_extraLineSpacing > 0) block.setLineHeight(m_extraLineSpacing, QTextBlockFormat::LineDistanceHeight);
      block.setTopMargin(paragraph.gapAbove);
      QTextCharFormat plain;
      plain.setFont(m_font);
      plain.setForeground(m_colour);
      if (p == 0)
        cursor.setBlockFormat(block);
      else
        cursor.insertBlock(block, plain);
      if (paragraph.kind == AskSheet::Paragraph::Kind::item) {
        // The mark hangs before the item's lines.
        const QString& mark = paragraph.mark;
        const qreal indent = std::max<qreal>(14, metrics.horizontalAdvance(mark)) + 8;
        block.setLeftMargin(indent);
        block.setTextIndent(-indent);
        // A tab pads the mark to the indent, so that the text starts where wrapped lines do.
        block.setTabPositions({QTextOption::Tab(indent, QTextOption::LeftTab)});
        cursor.setBlockFormat(block);
        QTextCharFormat markFormat = plain;
        markFormat.setForeground(Theme::textTertiary());
        cursor.insertText(mark + QLatin1Char('\t'), markFormat);
      }
      const QFont& font = paragraph.kind == AskSheet::Paragraph::Kind::heading ? heading : m_font;
      const auto [first, end] = m_sheet.runsOf(p);
      for (qsizetype r = first; r < end; ++r) {
        m_starts.append(cursor.position());
        const AskStyledRun run = styledRun(r);
        cursor.insertText(shown(run), format(run, font, m_colour));
      }
    }
  }
  cursor.endEditBlock();
  m_heights.clear();
  m_naturalWidth = -1;
  if (width() > 0) fitHeight();
  updateGeometry();
}

void AskProseText::renderTable(QTextCursor& cursor) {
  const int columns = m_sheet.columns;
  const int rows = int((m_sheet.paragraphs.size() + columns - 1) / columns);
  if (rows == 0) return;
  QTextTableFormat table;
  table.setBorder(0);
  table.setCellSpacing(0);
  table.setCellPadding(0);
  table.setMargin(0);
  table.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  QList<QTextLength> widths(columns, QTextLength(QTextLength::PercentageLength, 100.0 / columns));
  table.setColumnWidthConstraints(widths);
  QTextTable* grid = cursor.insertTable(rows, columns, table);
  const QFont header = Fonts::system(11, QFont::DemiBold);
  for (int row = 0; row < rows; ++row) {
    // A slice colours its rows as the whole table does.
    const int tableRow = m_sheet.firstRow + row;
    const bool isHeader = tableRow == 0;
    const QColor background = isHeader || tableRow % 2 == 0 ? Theme::bgRowAlt() : Theme::bgPanel();
    for (int column = 0; column < columns; ++column) {
      QTextTableCell cell = grid->cellAt(row, column);
      QTextTableCellFormat look = cell.format().toTableCellFormat();
      look.setBackground(background);
      // 14 px at the row's ends, 12 between cells; 7 above and below the header, 6 for the body.
      look.setLeftPadding(column == 0 ? 14 : 6);
      look.setRightPadding(column == columns - 1 ? 14 : 6);
      look.setTopPadding(isHeader ? 7 : 6);
      look.setBottomPadding(isHeader ? 7 : 6);
      if (isHeader) {
        look.setBottomBorder(1);
        look.setBottomBorderBrush(Theme::stroke());
        look.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      }
      cell.setFormat(look);
      const qsizetype p = qsizetype(row) * columns + column;
      if (p >= m_sheet.paragraphs.size()) continue;
      QTextCursor at = cell.firstCursorPosition();
      const auto [first, end] = m_sheet.runsOf(p);
      for (qsizetype r = first; r < end; ++r) {
        m_starts.append(at.position());
        const AskStyledRun run = styledRun(r);
        at.insertText(shown(run), isHeader ? format(run, header, Theme::textSecondary()) : format(run, m_font, m_colour));
      }
    }
  }
  // The block a document always has after a table: the footnote, or nothing at no height.
  cursor.movePosition(QTextCursor::End);
  QTextBlockFormat block;
  if (m_sheet.footnote.isEmpty()) {
    block.setLineHeight(0, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    return;
  }
  block.setTopMargin(6);
  block.setBottomMargin(6);
  block.setLeftMargin(14);
  cursor.setBlockFormat(block);
  QTextCharFormat note;
  note.setFont(Fonts::system(11));
  note.setForeground(Theme::textTertiary());
  cursor.insertText(m_sheet.footnote, note);
}

int AskProseText::heightForWidth(int width) const {
  if (const auto found = m_heights.constFind(width); found != m_heights.constEnd()) return *found;
  if (m_parked) {
    // Not laid out at this width: its lines grow as the width shrinks, about in proportion. Its
    // true height comes when it is laid out again.
    if (width == m_parkedSize.width()) return m_parkedSize.height();
    const qreal scaled = qreal(m_parkedSize.height()) * std::max(1, m_parkedSize.width()) / std::max(1, width);
    return std::max(fontMetrics().height(), qCeil(std::min<qreal>(scaled, QWIDGETSIZE_MAX)));
  }
  int height = 0;
  // The document is laid out at the viewport's width already; other widths use a copy.
  if (width == viewport()->width() && qFuzzyCompare(document()->textWidth(), qreal(width))) {
    height = qCeil(document()->size().height());
  } else {
    // A copy laid out at that width, not kept: its layout would cost as much memory again.
    const std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setTextWidth(std::max(1, width));
    height = qCeil(measure->size().height());
  }
  // Layouts ask for a few widths over and over; the text only changes with its runs.
  if (m_heights.size() >= 8) m_heights.clear();
  m_heights.insert(width, height);
  return height;
}

QSize AskProseText::sizeHint() const {
  if (m_naturalWidth < 0) {
    // The longest line in the base font: close enough for a hint, without laying the text out again.
    const QFontMetricsF metrics(m_font);
    qreal widest = 0;
    for (const QString& line : document()->toPlainText().split(QLatin1Char('\n')))
      widest = std::max(widest, metrics.horizontalAdvance(line));
    m_naturalWidth = qCeil(widest) + 8;
  }
  return {m_naturalWidth, heightForWidth(m_naturalWidth)};
}

QSize AskProseText::minimumSizeHint() const { return {std::min(sizeHint().width(), 40), fontMetrics().height()}; }

void AskProseText::fitHeight() {
  const int needed = heightForWidth(width());
  if (minimumHeight() != needed) setMinimumHeight(needed);
}

QString AskProseText::linkAt(const QPoint& viewportPoint) const {
  // Links are looked up by the run under the point, so that runs need no format of their own.
  const QPoint contents = viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const int position = document()->documentLayout()->hitTest(contents, Qt::ExactHit);
  if (position < 0 || m_starts.isEmpty()) return {};
  const auto after = std::upper_bound(m_starts.cbegin(), m_starts.cend(), position);
  if (after == m_starts.cbegin()) return {};
  const qsizetype run = (after - m_starts.cbegin()) - 1;
  const AskStyledRun styled = styledRun(run);
  if (position >= *(after - 1) + shown(styled).size()) return {};
  return styled.run.link;
}

void AskProseText::mousePressEvent(QMouseEvent* event) {
  m_pressedLink = event->button() == Qt::LeftButton ? linkAt(event->position().toPoint()) : QString();
  m_pressPoint = event->position().toPoint();
  QTextEdit::mousePressEvent(event);
}

void AskProseText::mouseMoveEvent(QMouseEvent* event) {
  viewport()->setCursor(linkAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
  QTextEdit::mouseMoveEvent(event);
}

void AskProseText::mouseReleaseEvent(QMouseEvent* event) {
  QTextEdit::mouseReleaseEvent(event);
  const QString pressed = std::exchange(m_pressedLink, QString());
  if (event->button() != Qt::LeftButton || pressed.isEmpty()) return;
  // A drag that selects text is not a click.
  if ((event->position().toPoint() - m_pressPoint).manhattanLength() > 4) return;
  if (linkAt(event->position().toPoint()) != pressed) return;
  Q_EMIT linkActivated(pressed);
  if (m_context) m_context->opener.open(pressed);
}

void AskProseText::wheelEvent(QWheelEvent* event) { event->ignore(); }

void AskProseText::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  fitHeight();
  verticalScrollBar()->setValue(0);
}
