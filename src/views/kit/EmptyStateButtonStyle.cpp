/*
 * Measures and paints push buttons through a proxy style. apply() hands a button one of two
 * application-wide instances and sets the font, icon size and cursor on the button itself; Qt then
 * asks sizeFromContents() for the size and drawControl() for the pixels. Both work out the content
 * width from the same font, icon side and gap, so a change to one has to be made in the other or
 * the label no longer fits. Other element and contents types go on to QProxyStyle.
 */
#include "views/kit/EmptyStateButtonStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>
#include <QtMath>

#include "views/kit/FocusRing.h"
#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal labelSize = 12.5;
constexpr int height = 28;
constexpr int padding = 12;
constexpr int iconGap = 6;
constexpr qreal radius = 6;

QFont labelFont() { return Fonts::system(labelSize, QFont::DemiBold); }

int iconSide() { return Symbols::boxSize(labelSize); }

}  // namespace

EmptyStateButtonStyle::EmptyStateButtonStyle(bool isPrimary) : m_isPrimary(isPrimary) {}

void EmptyStateButtonStyle::apply(QAbstractButton* button, bool isPrimary) {
  static QPointer<EmptyStateButtonStyle> primary;
  static QPointer<EmptyStateButtonStyle> secondary;
  QPointer<EmptyStateButtonStyle>& shared = isPrimary ? primary : secondary;
  // QWidget::setStyle() does not take ownership, so the application is made the parent. The
  // QPointer turns null when the style is deleted, and a later call then builds a new one instead
  // of using a dangling pointer.
  if (!shared) {
    shared = new EmptyStateButtonStyle(isPrimary);
    shared->setParent(qApp);
  }
  button->setStyle(shared);
  button->setFont(labelFont());
  button->setIconSize(QSize(iconSide(), iconSide()));
  button->setCursor(Qt::PointingHandCursor);
}

QSize EmptyStateButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                              const QWidget* widget) const {
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  if (type != CT_PushButton || !button) return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
  const QFontMetricsF metrics(labelFont());
  qreal width = metrics.horizontalAdvance(button->text);
  if (!button->icon.isNull()) width += iconSide() + (button->text.isEmpty() ? 0 : iconGap);
  // The size passed in is ignored. A label 70.2 px wide without an icon gives 71 + 2 * 12 = 95 px.
  return {qCeil(width) + 2 * padding, height};
}

void EmptyStateButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget) const {
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  if (element != CE_PushButton || !button) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const QColor foreground = m_isPrimary ? Theme::bgApp() : Theme::textPrimary();
  const QColor fill = m_isPrimary ? Theme::accent() : Theme::bgElevated();
  // Alpha 0 makes the border step below skip the primary button.
  const QColor border = m_isPrimary ? QColor(Qt::transparent) : Theme::stroke();

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The opacity holds until restore(), so a pressed button dims as a whole, label and icon
  // included.
  if (button->state & State_Sunken) painter->setOpacity(0.8);

  // The border is drawn inside the shape, so both kinds have the same size.
  painter->setPen(Qt::NoPen);
  painter->setBrush(fill);
  painter->drawRoundedRect(QRectF(button->rect), radius, radius);
  if (border.alpha() > 0) {
    painter->setPen(QPen(border, 1));
    painter->setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path: the half-pixel inset keeps the stroke within the rect,
    // and the radius of 5.5 keeps it parallel to the fill's edge.
    painter->drawRoundedRect(QRectF(button->rect).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  }
  if (button->state & State_HasFocus && button->state & State_KeyboardFocusChange)
    FocusRing::paint(*painter, QRectF(button->rect), radius);

  const QFont font = labelFont();
  const QFontMetricsF metrics(font);
  const bool hasIcon = !button->icon.isNull();
  const qreal textWidth = metrics.horizontalAdvance(button->text);
  const qreal contentWidth =
      textWidth + (hasIcon ? iconSide() + (button->text.isEmpty() ? 0 : iconGap) : 0);
  // Icon and label are centred as one group: 80 px of content in a 120 px button starts 20 px in.
  qreal x = button->rect.left() + (button->rect.width() - contentWidth) / 2.0;
  const QRectF row(x, button->rect.top(), contentWidth, button->rect.height());
  if (hasIcon) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap image =
        Symbols::tinted(button->icon.pixmap(QSize(iconSide(), iconSide()), ratio), foreground);
    const qreal y = row.center().y() - iconSide() / 2.0;
    // Drawn into the logical square whatever size the icon handed back.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(QRectF(qRound(x), qRound(y), iconSide(), iconSide()), image, QRectF(image.rect()));
    // The gap is added for an icon without text too, where it shifts only an empty string.
    x += iconSide() + iconGap;
  }
  painter->setFont(font);
  painter->setPen(foreground);
  painter->drawText(QRectF(x, row.top(), textWidth + 1, row.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, button->text);
  painter->restore();
}
