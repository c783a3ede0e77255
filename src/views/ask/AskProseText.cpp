#include "views/ask/AskProseText.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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
  m_source = text;
  m_context = context;
  m_chips = context ? AskChips::chipRuns(text) : QList<std::pair<qsizetype, AskMarker>>();
  m_labels = labels();
  setStyled(styledWith(m_labels));
}

QStringList AskProseText::labels() const {
  QStringList out;
  for (const auto& chip : m_chips) out.append(AskChips::label(chip.second, *m_context->store, m_context->snapshot));
  return out;
}

AskStyledText AskProseText::styledWith(const QStringList& labels) const {
  AskStyledText styled;
  styled.reserve(m_source.runs.size());
  for (const InlineRun& run : m_source.runs) styled.append({run, false});
  for (qsizetype i = 0; i < m_chips.size(); ++i) {
    // The run's own characters and emphasis give way to the chip.
    AskStyledRun& chip = styled[m_chips[i].first];
    chip.run = InlineRun{};
    chip.run.text = AskChips::chipText(labels[i]);
    chip.run.link = m_source.runs[m_chips[i].first].link;
    chip.chip = true;
  }
  return styled;
}

void AskProseText::refreshLive() {
  if (m_chips.isEmpty()) return;
  // Only the labels can change; the runs were read once.
  QStringList now = labels();
  if (now == m_labels) return;
  m_labels = std::move(now);
  setStyled(styledWith(m_labels));
}

void AskProseText::setStyled(const AskStyledText& text) {
  m_styled = text;
  render();
}

void AskProseText::render() {
  QTextDocument* doc = document();
  doc->clear();
  QTextCursor cursor(doc);
  QTextBlockFormat block;
  if (m_extraLineSpacing > 0) block.setLineHeight(m_extraLineSpacing, QTextBlockFormat::LineDistanceHeight);
  cursor.setBlockFormat(block);
  for (const AskStyledRun& styled : std::as_const(m_styled)) {
    const InlineRun& run = styled.run;
    QTextCharFormat format;
    format.setFont(m_font);
    format.setForeground(m_colour);
    if (styled.chip) {
      format.setFont(Fonts::system(12.5, QFont::Medium));
      format.setForeground(Theme::textPrimary());
      format.setBackground(Theme::bgElevated());
      format.setAnchor(true);
      format.setAnchorHref(run.link);
      // The chip's text is already isolated.
      cursor.insertText(run.text, format);
      continue;
    }
    if (run.strong) format.setFontWeight(QFont::DemiBold);
    if (run.emphasis) format.setFontItalic(true);
    if (run.strike) format.setFontStrikeOut(true);
    if (run.code) {
      const QFont mono = Fonts::monospaced(std::max(9, QFontInfo(m_font).pixelSize() - 1));
      format.setFontFamilies(mono.families());
      format.setFontFixedPitch(true);
      format.setBackground(Theme::bgElevated());
    }
    if (!run.link.isEmpty()) {
      format.setAnchor(true);
      format.setAnchorHref(run.link);
      format.setForeground(Theme::info());
      format.setFontUnderline(true);
    }
    // Line breaks become blocks of the same spacing; the text itself is never read as markup.
    cursor.insertText(OutsideText::visibleControls(run.text), format);
  }
  m_heights.clear();
  m_measure.reset();
  m_naturalWidth = -1;
  if (width() > 0) fitHeight();
  updateGeometry();
}

int AskProseText::heightForWidth(int width) const {
  if (const auto found = m_heights.constFind(width); found != m_heights.constEnd()) return *found;
  int height = 0;
  // The document is laid out at the viewport's width already; other widths use a copy.
  if (width == viewport()->width() && qFuzzyCompare(document()->textWidth(), qreal(width))) {
    height = qCeil(document()->size().height());
  } else {
    // One copy per text for measuring, laid out again for each width asked.
    if (!m_measure) m_measure.reset(document()->clone());
    m_measure->setTextWidth(std::max(1, width));
    height = qCeil(m_measure->size().height());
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

void AskProseText::mousePressEvent(QMouseEvent* event) {
  m_pressedLink = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
  m_pressPoint = event->position().toPoint();
  QTextEdit::mousePressEvent(event);
}

void AskProseText::mouseMoveEvent(QMouseEvent* event) {
  viewport()->setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
  QTextEdit::mouseMoveEvent(event);
}

void AskProseText::mouseReleaseEvent(QMouseEvent* event) {
  QTextEdit::mouseReleaseEvent(event);
  const QString pressed = std::exchange(m_pressedLink, QString());
  if (event->button() != Qt::LeftButton || pressed.isEmpty()) return;
  // A drag that selects text is not a click.
  if ((event->position().toPoint() - m_pressPoint).manhattanLength() > 4) return;
  if (anchorAt(event->position().toPoint()) != pressed) return;
  Q_EMIT linkActivated(pressed);
  if (m_context) m_context->opener.open(pressed);
}

void AskProseText::wheelEvent(QWheelEvent* event) { event->ignore(); }

void AskProseText::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  fitHeight();
  verticalScrollBar()->setValue(0);
}
