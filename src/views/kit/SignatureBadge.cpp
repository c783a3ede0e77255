/*
 * Shows a signature as a tinted symbol followed by a short label, or as an ellipsis when there is
 * none. Measuring and painting are static functions that take the signature and the surrounding
 * font; the widget passes its own state to them. Both use the same symbol size, gap and label
 * font, so a change to the layout in one must be made in the other.
 */
#include "views/kit/SignatureBadge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/SigningKindColor.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal symbolFontSize = 13;
constexpr qreal labelFontSize = 11;
constexpr qreal kBadgeGap = 6;

const QString& ellipsis() {
  static const QString text = QStringLiteral("…");
  return text;
}

QFont labelFont() { return Fonts::monospaced(labelFontSize); }

}  // namespace

SignatureBadge::SignatureBadge(std::optional<SignatureInfo> signature, QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setSignature(std::move(signature));
}

void SignatureBadge::setSignature(std::optional<SignatureInfo> signature) {
  m_signature = std::move(signature);
  setToolTip(plainToolTip(toolTipText(m_signature)));
  // The label's length may change with the signature, so the layout has to ask for the size again;
  // a repaint alone would keep the old width.
  updateGeometry();
  update();
}

QString SignatureBadge::symbolName(SigningKind kind) {
  switch (kind) {
    case SigningKind::apple: return QStringLiteral("apple.logo");
    case SigningKind::appStore: return QStringLiteral("bag");
    case SigningKind::developerID: return QStringLiteral("checkmark.shield");
    case SigningKind::development: return QStringLiteral("checkmark.shield");
    case SigningKind::adhoc: return QStringLiteral("exclamationmark.triangle");
    case SigningKind::unsigned_: return QStringLiteral("shield.slash");
    case SigningKind::unknown: return QStringLiteral("questionmark.circle");
  }
  // Reached only by a value outside the enumerators; without a `default`, compilers can warn when
  // a new kind has no case.
  return QStringLiteral("questionmark.circle");
}

QString SignatureBadge::shortLabel(const SignatureInfo& signature) { return signingLabel(signature); }

QString SignatureBadge::longName(SigningKind kind) { return signingLongName(kind); }

QString SignatureBadge::toolTipText(const std::optional<SignatureInfo>& signature) {
  if (!signature) return {};
  QString text = isPackageVerdict(*signature) ? signingName(*signature) : longName(signature->kind);
  // The team ID wins; a package is named only for a package verdict without one. Otherwise the
  // name stands alone.
  if (signature->teamID) text += QStringLiteral(" · ") + *signature->teamID;
  else if (const auto package = isPackageVerdict(*signature) ? packageText(*signature) : std::nullopt)
    text += QStringLiteral(" · ") + *package;
  return text;
}

QSizeF SignatureBadge::idealSize(const std::optional<SignatureInfo>& signature, const QFont& surroundingFont) {
  if (!signature) {
    // The ellipsis is measured in the font of the surrounding text, not the label's monospaced
    // one, because `paint` draws it so.
    const QFontMetricsF metrics(surroundingFont);
    return {metrics.horizontalAdvance(ellipsis()), metrics.height()};
  }
  const QFontMetricsF metrics(labelFont());
  const qreal symbol = Symbols::boxSize(symbolFontSize);
  return {symbol + kBadgeGap + metrics.horizontalAdvance(shortLabel(*signature)), std::max(symbol, metrics.height())};
}

void SignatureBadge::paint(QPainter& painter, const QRectF& box, const std::optional<SignatureInfo>& signature,
                           const QFont& surroundingFont) {
  painter.save();
  if (!signature) {
    painter.setFont(surroundingFont);
    painter.setPen(Theme::textTertiary());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ellipsis());
    painter.restore();
    return;
  }
  const QColor tint = color(signature->kind);
  const qreal symbol = Symbols::boxSize(symbolFontSize);
  Symbols::paint(painter, QRectF(box.left(), box.top(), symbol, box.height()), symbolName(signature->kind), tint,
                 symbolFontSize);

  const QFont font = labelFont();
  // In a box narrower than symbol and gap the width stops at 0: if the symbol took 16, a box of 20
  // would leave 20 - 16 - 6 = -2, hence 0.
  const QRectF textBox(box.left() + symbol + kBadgeGap, box.top(), std::max(0.0, box.width() - symbol - kBadgeGap), box.height());
  const QString label = QFontMetricsF(font).elidedText(shortLabel(*signature), Qt::ElideRight, textBox.width());
  painter.setFont(font);
  painter.setPen(tint);
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
  painter.restore();
}

QSize SignatureBadge::sizeHint() const {
  const QSizeF ideal = idealSize(m_signature, font());
  // Rounded up, since cutting a width of 61.2 to 61 would leave too little room for the label.
  return {qCeil(ideal.width()), qCeil(ideal.height())};
}

QSize SignatureBadge::minimumSizeHint() const {
  const QSizeF ideal = idealSize(m_signature, font());
  if (!m_signature) return sizeHint();
  // The label can give way by eliding, so only the symbol's width is required; the bare ellipsis
  // above keeps its full size.
  return QSize(Symbols::boxSize(symbolFontSize), qCeil(ideal.height()));
}

void SignatureBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paint(painter, QRectF(rect()), m_signature, font());
}
