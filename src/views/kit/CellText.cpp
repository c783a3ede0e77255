#include "views/kit/CellText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "views/kit/PlainText.h"

namespace {

// Enough for every cell of a tall window several times over; figures that move every second
// would otherwise grow the cache without end.
constexpr qsizetype kMaxTexts = 4096;

QString oneLine(const QString& text) {
  QString line = text;
  for (QChar& c : line)
    if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
  return line;
}

// drawText without Qt::TextExpandTabs gives a tab a space's width, where a laid-out text would
// stop it at the next 80 px.
QString tabsAsSpaces(QString line) {
  line.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return line;
}

// drawText centres on the laid-out line, whose ascent and descent include every fallback font
// it used (a bidi control or NUL may come from a font with a taller line than the primary one).
qreal lineHeight(const QString& line, const QFont& font) {
  QTextLayout layout(line, font);
  layout.beginLayout();
  const QTextLine laidOut = layout.createLine();
  layout.endLayout();
  return laidOut.isValid() ? laidOut.ascent() + laidOut.descent() : QFontMetricsF(font).height();
}

// Printable ASCII and nothing else: no tab, line break, control or bidi mark, nor the
// separator of a text's length variants, each of which eliding or laying out treats specially.
bool isPrintableAscii(const QString& line) {
  for (const QChar c : line)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  return true;
}

std::optional<qreal> asciiLineHeight(const QFont& font) {
  QString all;
  for (char16_t c = 0x20; c <= 0x7E; ++c) all.append(QChar(c));
  const QFontMetricsF metrics(font);
  for (const QChar c : std::as_const(all))
    if (!metrics.inFont(c)) return std::nullopt;
  return lineHeight(all, font);
}

}  // namespace

qreal CellText::draw(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
                     Qt::Alignment horizontal, Qt::TextElideMode elide) {
  if (box.width() <= 0 || text.isEmpty()) return 0;
  const Prepared& shown = prepared(text, font, box.width(), elide);
  const qreal x = horizontal & Qt::AlignRight ? box.right() - shown.width : box.left();
  const QPointF at(x, box.top() + (box.height() - shown.height) / 2.0);
  p.setFont(font);
  p.setPen(colour);
  // Always clipped to the box: a glyph's ink is not bounded by the line (a letter carrying
  // thousands of stacked marks paints far above and below it, across the rows around).
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  p.drawStaticText(at, shown.text);
  p.restore();
  return std::min(box.width(), shown.width);
}

const CellText::Prepared& CellText::prepared(const QString& text, const QFont& font, qreal width,
                                             Qt::TextElideMode elide) {
  qsizetype fontIndex = m_fonts.indexOf(font);
  if (fontIndex < 0) {
    fontIndex = m_fonts.size();
    m_fonts.append(font);
    m_asciiHeights.append(asciiLineHeight(font));
  }
  Key key{text, int(fontIndex), qRound(width * 4), int(elide)};
  if (const auto found = m_texts.constFind(key); found != m_texts.cend()) return *found;
  if (m_texts.size() >= kMaxTexts) m_texts.clear();

  const QFontMetricsF metrics(font);
  const QString line = oneLine(lineShare(text, width, elide));
  // Most new texts are figures that fit their cell: those are shaped once, to be drawn, where
  // eliding, measuring, finding the line's height and drawing would shape them four times. A line
  // of ASCII in a font that has all of it uses no fallback font, so its height is the font's; its
  // drawn width is its advance unless it ends in a space (which the drawn width leaves out).
  const std::optional<qreal> asciiHeight = m_asciiHeights.at(fontIndex);
  if (asciiHeight && isPrintableAscii(line) && !line.endsWith(QLatin1Char(' '))) {
    Prepared whole{QStaticText(line), 0, *asciiHeight};
    whole.text.setTextFormat(Qt::PlainText);
    whole.text.prepare(QTransform(), font);
    whole.width = whole.text.size().width();
    // An advance is a whole number of 1/64 pixels, so eliding (which compares on that grid)
    // keeps every text this lets through whole; one it keeps out takes the long way below.
    if (whole.width <= width) return *m_texts.insert(std::move(key), std::move(whole));
  }
  const QString shown = tabsAsSpaces(metrics.elidedText(line, elide, width));
  Prepared laidOut{QStaticText(shown), metrics.horizontalAdvance(shown), lineHeight(shown, font)};
  laidOut.text.setTextFormat(Qt::PlainText);
  laidOut.text.prepare(QTransform(), font);
  return *m_texts.insert(std::move(key), std::move(laidOut));
}
