#include "views/ask/AskProseText.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/Theme.h"

AskProseText::AskProseText(const QFont& font, const QColor& colour, qreal extraLineSpacing, QWidget* parent)
    : QTextEdit(parent), m_font(font), m_colour(colour), m_extraLineSpacing(extraLineSpacing) {
  setReadOnly(true);
  setAcceptRichText(false);
  setUndoRedoEnabled(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setFocusPolicy(Qt::ClickFocus);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, colour);
  setPalette(palette);
  setFont(font);
  document()->setDefaultFont(font);
  document()->setDocumentMargin(0);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void AskProseText::setSource(const InlineText& text, const AskLiveContext* context) {
  m_source = text;
  m_context = context;
  m_hasChips = context && AskChips::hasChips(text);
  AskStyledText styled;
  if (m_hasChips) {
    styled = AskChips::styled(text, *context->store, context->snapshot);
  } else {
    styled.reserve(text.runs.size());
    for (const InlineRun& run : text.runs) styled.append({run, false});
  }
  setStyled(styled);
}

void AskProseText::refreshLive() {
  if (!m_hasChips) return;
  AskStyledText styled = AskChips::styled(m_source, *m_context->store, m_context->snapshot);
  if (styled != m_styled) setStyled(styled);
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
  m_cachedWidth = -1;
  m_naturalWidth = -1;
  if (width() > 0) fitHeight();
  updateGeometry();
}

int AskProseText::heightForWidth(int width) const {
  if (width == m_cachedWidth) return m_cachedHeight;
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setTextWidth(std::max(1, width));
  m_cachedWidth = width;
  m_cachedHeight = qCeil(copy->size().height());
  return m_cachedHeight;
}

QSize AskProseText::sizeHint() const {
  if (m_naturalWidth < 0) {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(-1);
    m_naturalWidth = qCeil(copy->idealWidth()) + 1;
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
