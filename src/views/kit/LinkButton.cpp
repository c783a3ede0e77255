/*
 * Measures and draws a text link whose look depends on m_quiet, which only the second constructor
 * sets. Setters store one piece of state, then request a new layout, a repaint or both. sizeHint
 * and paintEvent build on the same helpers, leadingWidth for what stands before the title and
 * displayText for the isolated, possibly elided title with its suffix, so the two have to stay in
 * step. The focus events record in m_tabbedTo whether the keyboard brought the focus, and painting
 * shows focus only then.
 */
#include "views/kit/LinkButton.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kQuietSymbol = 10.5;
constexpr int kQuietSpacing = 5;
constexpr int kQuietPadX = 6;
constexpr int kQuietPadY = 3;
constexpr int kProcessIcon = 14;
constexpr int kProcessGap = 6;
// Room an elided title keeps at the least: the ellipsis and a letter or two.
constexpr int kMinimumTitle = 24;

}  // namespace

LinkButton::LinkButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_tint(Theme::info()) {
  // Painted, never set as button text: a name with "&" must not become a shortcut.
  setAccessibleName(title);
  setFont(Fonts::system(12));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

LinkButton::LinkButton(const QString& title, const QString& systemImage, const QColor& tint, QWidget* parent)
    : LinkButton(title, parent) {
  m_systemImage = systemImage;
  m_tint = tint;
  m_quiet = true;
  // Replaces the size 12 font that the delegated constructor has just set.
  setFont(Fonts::system(11, QFont::Medium));
  // Makes Qt repaint when the pointer enters or leaves; without it the fill that paintEvent bases
  // on underMouse() could go stale.
  setAttribute(Qt::WA_Hover);
}

void LinkButton::setTitle(const QString& title) {
  if (title == m_title) return;
  m_title = title;
  labelChanged();
}

void LinkButton::setSuffix(const QString& suffix) {
  if (suffix == m_suffix) return;
  m_suffix = suffix;
  labelChanged();
}

void LinkButton::labelChanged() {
  // Takes the raw label, so assistive tools get the whole text without isolation marks or an
  // ellipsis.
  setAccessibleName(label());
  updateGeometry();
  update();
}

void LinkButton::setSystemImage(const QString& systemImage) {
  if (systemImage == m_systemImage) return;
  m_systemImage = systemImage;
  updateGeometry();
  update();
}

void LinkButton::setProcessIcon(const ProcessEntry& entry) {
  m_process = entry;
  updateGeometry();
  update();
}

void LinkButton::setElideMode(Qt::TextElideMode mode) {
  m_elide = mode;
  // Preferred lets a layout squeeze the link down to minimumSizeHint, while Fixed holds it at
  // sizeHint because an unelided title has no shorter form.
  setSizePolicy(mode == Qt::ElideNone ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
  updateGeometry();
  update();
}

void LinkButton::setTrailingAligned(bool trailing) {
  m_trailing = trailing;
  update();
}

qreal LinkButton::leadingWidth() const {
  // A process icon wins over a symbol. sizeHint and paintEvent test in the same order, and a
  // mismatch would misplace the text.
  if (m_process) return kProcessIcon + kProcessGap;
  if (!m_systemImage.isEmpty()) return Symbols::boxSize(kQuietSymbol) + kQuietSpacing;
  return 0;
}

QString LinkButton::displayText(qreal width) const {
  const QFontMetricsF metrics(font());
  if (m_elide == Qt::ElideNone || width < 0) return isolatedText(m_title) + m_suffix;
  // The suffix's width comes off first: with 100 available and a suffix 30 wide, the title is
  // elided to fit 70.
  return elidedIsolatedText(m_title, metrics, m_elide, width - metrics.horizontalAdvance(m_suffix)) + m_suffix;
}

QSize LinkButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  const int padX = m_quiet ? kQuietPadX : 0;
  const int padY = m_quiet ? kQuietPadY : 0;
  const qreal leading = leadingWidth();
  // One spare pixel each way: the text is drawn on the font's own baseline, so its descent,
  // where an underscore lies, always fits.
  const int text = qCeil(metrics.horizontalAdvance(displayText())) + 1;
  int line = qCeil(metrics.height()) + 1;
  if (m_process) line = std::max(line, kProcessIcon);
  else if (!m_systemImage.isEmpty()) line = std::max(line, Symbols::boxSize(kQuietSymbol));
  // A quiet link with a process icon and a text value of 50 is 2 * 6 + 20 + 50 = 82 wide.
  return {2 * padX + qCeil(leading) + text, line + 2 * padY};
}

QSize LinkButton::minimumSizeHint() const {
  const QSize whole = sizeHint();
  if (m_elide == Qt::ElideNone) return whole;
  const QFontMetricsF metrics(font());
  const int padX = m_quiet ? kQuietPadX : 0;
  const int least = 2 * padX + qCeil(leadingWidth() + metrics.horizontalAdvance(m_suffix)) + kMinimumTitle;
  // A short title can need less than the kMinimumTitle allowance, so the minimum is capped at the
  // full width.
  return {std::min(whole.width(), least), whole.height()};
}

void LinkButton::focusInEvent(QFocusEvent* event) {
  // Focus that arrives for another reason, such as the window becoming active again, clears the
  // flag and is not marked.
  m_tabbedTo = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(event);
}

void LinkButton::focusOutEvent(QFocusEvent* event) {
  m_tabbedTo = false;
  QAbstractButton::focusOutEvent(event);
}

void LinkButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.4);
  const bool keyboardFocus = hasFocus() && m_tabbedTo;
  if (m_quiet && (underMouse() || isDown() || keyboardFocus)) {
    QColor fill = m_tint;
    fill.setAlphaF(isDown() ? 0.18 : 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  const int padX = m_quiet ? kQuietPadX : 0;
  const QRectF box = QRectF(rect()).adjusted(padX, 0, -padX, 0);
  qreal x = box.left();
  if (m_process) {
    ProcessIcon::paint(p, QRectF(x, (height() - kProcessIcon) / 2.0, kProcessIcon, kProcessIcon), *m_process, 4);
  } else if (!m_systemImage.isEmpty()) {
    const qreal size = kQuietSymbol;
    const int side = Symbols::boxSize(size);
    Symbols::paint(p, QRectF(x, (height() - side) / 2.0, side, side), m_systemImage, m_tint, size);
  }
  x += leadingWidth();

  const QFontMetricsF metrics(font());
  const QString text = displayText(box.right() - x);
  // The maximum stops right-aligned text from sliding left over the icon when it is wider than the
  // room.
  if (m_trailing) x = std::max(x, box.right() - metrics.horizontalAdvance(text));
  // On the font's own baseline: the isolating marks can pull in a fallback font whose taller
  // line, centred, would push the baseline down and cut an underscore off at the bottom.
  const qreal baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
  QColor colour = m_tint;
  if (!m_quiet && isDown()) colour = colour.lighter(130);
  p.setPen(colour);
  p.setFont(font());
  p.drawText(QPointF(x, baseline), text);
  // The quiet look already shows keyboard focus by its fill; the inline look gets a line as wide
  // as the drawn text, not the widget.
  if (!m_quiet && keyboardFocus) {
    const qreal under = baseline + metrics.underlinePos();
    p.drawLine(QPointF(x, under), QPointF(x + metrics.horizontalAdvance(text), under));
  }
}
