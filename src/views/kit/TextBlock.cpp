/*
 * Lays out and paints plain text made of styled runs in a widget whose height follows its width.
 * The constructor and setText() keep m_text equal to the joined texts of m_runs, because layOut()
 * turns the run lengths into character ranges of m_text. sizeHint(), heightForWidth() and
 * paintEvent() go through layOut(), so the height a parent reserves comes from the same line
 * breaking that is painted. When a line limit cuts text off, the last line kept is not drawn by
 * the layout but elided through WordElide.
 */
#include "views/kit/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include "views/kit/WordElide.h"

namespace {

// Line breaks in outside text would break the layout's line handling; they become spaces.
QString flattened(QString text) {
  // Characters are replaced one for one, so the length stays the same: "a\r\nb" becomes "a", two
  // spaces and "b".
  for (QChar& c : text) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator || c == QLatin1Char('\t')) {
      c = QLatin1Char(' ');
    }
  }
  return text;
}

}  // namespace

TextBlock::TextBlock(QList<Run> runs, Qt::Alignment alignment, int maxLines, QWidget* parent)
    : QWidget(parent), m_runs(std::move(runs)), m_alignment(alignment), m_maxLines(maxLines) {
  // The runs are flattened before they are joined, so m_text and the run texts hold the same
  // characters.
  for (Run& run : m_runs) {
    run.text = flattened(run.text);
    m_text += run.text;
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Wrapping makes the height depend on the width, so layouts are told to ask heightForWidth().
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAttribute(Qt::WA_TranslucentBackground);
  if (!m_runs.isEmpty()) setFont(m_runs.first().font);
}

TextBlock::TextBlock(const QString& text, const QFont& font, const QColor& colour, Qt::Alignment alignment,
                     int maxLines, QWidget* parent)
    : TextBlock(QList<Run>{Run{text, font, colour}}, alignment, maxLines, parent) {}

TextBlock* TextBlock::oneLine(const QString& text, const QFont& font, const QColor& colour) {
  auto* block = new TextBlock(text, font, colour, Qt::AlignLeft | Qt::AlignVCenter, 1);
  block->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  block->setFixedSize(block->sizeHint());
  return block;
}

QString TextBlock::text() const { return m_text; }

void TextBlock::setText(const QString& text) {
  // The first run's style is copied before m_runs is replaced; a block without runs takes the
  // widget's own font and text colour.
  Run run = m_runs.isEmpty() ? Run{QString(), font(), palette().color(QPalette::WindowText)} : m_runs.first();
  run.text = flattened(text);
  // Equal text is skipped only for a single run: several runs must still collapse into one style.
  if (m_runs.size() == 1 && run.text == m_text) return;
  m_text = run.text;
  m_runs = {run};
  updateGeometry();
  update();
}

// Creates all lines, also those past the limit, so a caller can compare layout.lineCount() with
// m_maxLines to see whether text is left over. Five lines of height 16 with a limit of 2 return 16
// + 16 = 32, without a limit 80.
qreal TextBlock::layOut(QTextLayout& layout, qreal width) const {
  layout.setText(m_text);
  layout.setFont(m_runs.isEmpty() ? font() : m_runs.first().font);
  QList<QTextLayout::FormatRange> formats;
  int start = 0;
  for (const Run& run : m_runs) {
    QTextLayout::FormatRange range;
    // Runs of 4 and 6 characters give the ranges start 0, length 4 and start 4, length 6.
    range.start = start;
    range.length = int(run.text.size());
    range.format.setFont(run.font);
    range.format.setForeground(run.colour);
    formats.append(range);
    start += range.length;
  }
  layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Only the horizontal part goes to the layout; paintEvent() applies the vertical one.
  option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
  layout.setTextOption(option);
  qreal y = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  if (m_maxLines > 0 && layout.lineCount() > m_maxLines) {
    const QTextLine last = layout.lineAt(m_maxLines - 1);
    return last.y() + last.height();
  }
  return y;
}

int TextBlock::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  QTextLayout layout;
  // At least 1, so margins wider than the widget do not produce a zero or negative line width.
  const qreal inner = std::max(1, width - margins.left() - margins.right());
  return qCeil(layOut(layout, inner)) + margins.top() + margins.bottom();
}

QSize TextBlock::sizeHint() const {
  // The width of the whole text on one line.
  const QMargins margins = contentsMargins();
  QTextLayout layout;
  // A million pixels keep ordinary text on one line. The needed width is then read from
  // naturalTextWidth(), as the line's own width is that million.
  layOut(layout, 1e6);
  qreal width = 0;
  for (int i = 0; i < layout.lineCount(); ++i) width = std::max(width, layout.lineAt(i).naturalTextWidth());
  // Rounded up, since losing a fraction of a pixel could push the last word onto a second line.
  const int w = qCeil(width) + margins.left() + margins.right();
  return {w, heightForWidth(w)};
}

QSize TextBlock::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  // Any width will do: a one-line text elides, a wrapping one takes more lines.
  const QFontMetricsF metrics(m_runs.isEmpty() ? font() : m_runs.first().font);
  return {margins.left() + margins.right(), qCeil(metrics.height()) + margins.top() + margins.bottom()};
}

void TextBlock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRect inner = contentsRect();
  QTextLayout layout;
  const qreal height = layOut(layout, inner.width());
  qreal top = inner.top();
  // Text taller than the box gives a negative offset and overflows equally above and below.
  if (m_alignment & Qt::AlignVCenter) top += (inner.height() - height) / 2.0;
  const QPointF origin(inner.left(), top);
  const int shown = m_maxLines > 0 ? std::min(m_maxLines, layout.lineCount()) : layout.lineCount();
  const bool elide = shown < layout.lineCount();
  for (int i = 0; i < shown; ++i) {
    const QTextLine line = layout.lineAt(i);
    if (!(elide && i == shown - 1)) {
      line.draw(&painter, origin);
      continue;
    }
    // The last line kept carries the rest of the text, elided, in the style of its first run.
    const int from = line.textStart();
    const Run* style = m_runs.isEmpty() ? nullptr : &m_runs.first();
    int start = 0;
    // Finds the run holding the line's first character: with runs of 4 and 6 characters, position
    // 7 fails 7 < 4 and stops at the second run with 7 < 10.
    for (const Run& run : m_runs) {
      if (from < start + run.text.size()) {
        style = &run;
        break;
      }
      start += int(run.text.size());
    }
    const QFont font = style ? style->font : this->font();
    const QFontMetricsF metrics(font);
    // Takes everything from this line's start to the end of the text, so that the cut falls where
    // the space ends and not where the layout wrapped.
    const QString rest = WordElide::elided(m_text.mid(from).trimmed(), metrics, inner.width());
    const qreal width = metrics.horizontalAdvance(rest);
    // This line bypasses the layout, so the horizontal alignment is worked out again from the
    // elided width.
    qreal x = inner.left();
    if (m_alignment & Qt::AlignHCenter) x += (inner.width() - width) / 2.0;
    if (m_alignment & Qt::AlignRight) x += inner.width() - width;
    painter.setFont(font);
    painter.setPen(style ? style->colour : palette().color(QPalette::WindowText));
    // drawText() expects the baseline, hence the ascent on top of the line's y.
    painter.drawText(QPointF(x, top + line.y() + line.ascent()), rest);
  }
}
