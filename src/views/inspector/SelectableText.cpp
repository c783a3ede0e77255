/*
 * Lays out read-only text at its full height for whatever width it is given, so a surrounding
 * layout can size it. The constructor applies the shared widget set-up and then hands the text to
 * setText, which displays it, formats it and drops the cached sizes. A resize or a new text leads
 * to fitHeight, which turns the height measured for the current width into the minimum height.
 * Measuring happens on a clone of the document, and the height for one width is cached at a time.
 */
#include "views/inspector/SelectableText.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <QtMath>
#include <memory>
#include "views/kit/PlainText.h"

SelectableText::SelectableText(const QString& text, const QFont& font, const QColor& colour, Qt::Alignment alignment,
                               qreal extraLineSpacing, QWidget* parent)
    : QTextEdit(parent), m_colour(colour), m_alignment(alignment), m_extraLineSpacing(extraLineSpacing) {
  setUpReadOnly(*this, font, colour);
  setText(text);
}

void SelectableText::setUpReadOnly(QTextEdit& edit, const QFont& font, const QColor& colour) {
  edit.setReadOnly(true);
  edit.setAcceptRichText(false);
  edit.setUndoRedoEnabled(false);
  // Must follow setReadOnly, which resets these flags itself and would drop selection by keyboard.
  edit.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  edit.setFrameShape(QFrame::NoFrame);
  edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit.setLineWrapMode(QTextEdit::WidgetWidth);
  edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  edit.setFocusPolicy(Qt::ClickFocus);
  edit.setContextMenuPolicy(Qt::DefaultContextMenu);
  edit.viewport()->setAutoFillBackground(false);
  edit.setAutoFillBackground(false);
  edit.setAttribute(Qt::WA_TranslucentBackground);
  edit.viewport()->setCursor(Qt::IBeamCursor);
  QPalette palette = edit.palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, colour);
  edit.setPalette(palette);
  edit.setFont(font);
  edit.document()->setDefaultFont(font);
  // Qt's default margin would be counted in the measured height and indent the text from its
  // neighbours.
  edit.document()->setDocumentMargin(0);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  edit.setSizePolicy(policy);
}

void SelectableText::setText(const QString& text) {
  m_text = text;
  setPlainText(visibleControls(text, true));  // text() keeps the original
  applyFormat();
  // Both caches describe the old text; left in place, fitHeight would get the old height back for
  // an unchanged width.
  m_cachedWidth = -1;
  m_naturalWidth = -1;
  if (width() > 0) fitHeight();
  updateGeometry();
}

void SelectableText::fitHeight() {
  // Layouts do not always ask nested text for its height at the final width; a minimum height
  // for the current width keeps the text from being squeezed and scrolled out of sight.
  const int needed = heightForWidth(width());
  // Setting a minimum height can trigger another layout pass and resize; the comparison ends that
  // loop once the height has settled.
  if (minimumHeight() != needed) setMinimumHeight(needed);
}

void SelectableText::applyFormat() {
  QTextOption option = document()->defaultTextOption();
  option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document()->setDefaultTextOption(option);
  QTextCursor cursor(document());
  // The formats belong to the text, so the selection covers every paragraph, and this has to run
  // again after each setPlainText.
  cursor.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
  if (m_extraLineSpacing > 0) block.setLineHeight(m_extraLineSpacing, QTextBlockFormat::LineDistanceHeight);
  cursor.mergeBlockFormat(block);
  QTextCharFormat character;
  character.setForeground(m_colour);
  cursor.mergeCharFormat(character);
}

int SelectableText::heightForWidth(int width) const {
  if (width == m_cachedWidth) return m_cachedHeight;
  // Setting a width on the live document would lay out the visible text again, hence the clone.
  // Widths below 1 count as 1, since a negative one turns wrapping off. A height of 33.2 becomes
  // 34.
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setTextWidth(std::max(1, width));
  m_cachedWidth = width;
  m_cachedHeight = qCeil(copy->size().height());
  return m_cachedHeight;
}

QSize SelectableText::sizeHint() const {
  if (m_naturalWidth < 0) {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(-1);
    // Unwrapped width plus a spare pixel: 120.4 gives 122.
    m_naturalWidth = qCeil(copy->idealWidth()) + 1;
  }
  return {m_naturalWidth, heightForWidth(m_naturalWidth)};
}

QSize SelectableText::minimumSizeHint() const {
  // Text 300 wide may shrink to 40, while text 25 wide asks for 25.
  return {std::min(sizeHint().width(), 40), fontMetrics().height()};
}

void SelectableText::wheelEvent(QWheelEvent* event) { event->ignore(); }

void SelectableText::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  fitHeight();
  // Keeps the first line at the top whatever the text control scrolled to.
  verticalScrollBar()->setValue(0);
}
