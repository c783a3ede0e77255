/*
 * Gives the application its dark look by wrapping Fusion in a proxy style and installing a
 * matching palette. The proxy redraws menu check boxes and scroll bars itself and passes other
 * controls on to Fusion. For scroll bars one geometry routine serves both painting and Qt's hit
 * testing, so the thumb the user sees is the one the mouse grabs. Colours come from Theme, either
 * directly while painting or through the palette.
 */
#include "views/kit/AppStyle.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

QPalette AppStyle::darkPalette() {
  QPalette palette;
  auto both = [&palette](QPalette::ColorRole role, const QColor& colour) {
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
  };
  // Without a group, setColor() writes the active, inactive and disabled groups alike, so the
  // disabled exceptions have to come after these calls or they would be overwritten.
  auto all = [&palette](QPalette::ColorRole role, const QColor& colour) { palette.setColor(role, colour); };

  all(QPalette::Window, Theme::bgApp());
  all(QPalette::Base, Theme::bgPanel());
  all(QPalette::AlternateBase, Theme::bgRowAlt());
  all(QPalette::Button, Theme::bgElevated());
  all(QPalette::ToolTipBase, Theme::bgElevated());
  all(QPalette::ToolTipText, Theme::textPrimary());
  all(QPalette::PlaceholderText, Theme::textTertiary());
  all(QPalette::Light, Theme::stroke().lighter(130));
  all(QPalette::Midlight, Theme::stroke());
  all(QPalette::Mid, Theme::stroke());
  all(QPalette::Dark, Theme::bgRowAlt());
  all(QPalette::Shadow, Theme::bgApp().darker(150));
  all(QPalette::BrightText, Theme::danger());
  all(QPalette::Link, Theme::info());
  all(QPalette::LinkVisited, Theme::info());
  all(QPalette::Highlight, Theme::accent());
  all(QPalette::HighlightedText, Theme::bgApp());

  both(QPalette::WindowText, Theme::textPrimary());
  both(QPalette::Text, Theme::textPrimary());
  both(QPalette::ButtonText, Theme::textPrimary());
  palette.setColor(QPalette::Disabled, QPalette::WindowText, Theme::textTertiary());
  palette.setColor(QPalette::Disabled, QPalette::Text, Theme::textTertiary());
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::textTertiary());
  palette.setColor(QPalette::Disabled, QPalette::Highlight, Theme::stroke());
  palette.setColor(QPalette::Disabled, QPalette::HighlightedText, Theme::textSecondary());
  return palette;
}

namespace {

// Fusion with flat, thin scroll bars: its own are drawn from light gradients that glare on the
// dark palette.
class DarkStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  // A menu's check boxes: Fusion draws them from the base and window colours, black boxes with a
  // grey mark on the dark menu. Here an outlined box, filled with the accent when checked.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // A null widget also fails the cast, so a check box painted without one keeps Fusion's
    // drawing.
    if (element != PE_IndicatorCheckBox || !qobject_cast<const QMenu*>(widget)) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const bool checked = option->state & State_On;
    const bool selected = option->state & State_Selected;
    const bool enabled = option->state & State_Enabled;
    // Square and centred, at most 14 px: a 20 by 16 rectangle gives 14, a 10 by 12 one gives 10.
    const int side = std::min({option->rect.width(), option->rect.height(), 14});
    const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                     option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
    // A selected entry lies on the accent highlight, where an accent box would vanish, so box and
    // mark swap colours there. Disabled takes precedence over selected for the box.
    const QColor ink = !enabled ? Theme::textTertiary() : selected ? Theme::bgApp() : Theme::accent();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (checked) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(ink);
      painter->drawRoundedRect(box, 3, 3);
      Symbols::paint(*painter, box.adjusted(1, 1, -1, -1), QStringLiteral("checkmark"),
                     selected ? Theme::accent() : Theme::bgApp(), side - 3);
    } else {
      painter->setPen(QPen(selected ? Theme::bgApp() : Theme::textTertiary(), 1.2));
      painter->setBrush(Qt::NoBrush);
      // Half the 1.2 px pen falls outside the path, so the inset of 0.6 keeps the outline within
      // the box.
      painter->drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 3, 3);
    }
    painter->restore();
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent) return 10;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, part, widget);
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // Widened before subtracting, since the span between two int limits may not fit in an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // The thumb takes the share of the groove that the page takes of the whole content: length
    // 200, range 300 and page 100 give 50. With range 900 the result is 20, which the next line
    // raises to 24. With no range it fills the groove.
    int thumb = range > 0 ? int(qint64(length) * bar->pageStep / (range + bar->pageStep)) : length;
    // The lower bound shrinks with a groove shorter than 24 px, because std::clamp requires it not
    // to exceed the upper one.
    thumb = std::clamp(thumb, std::min(24, length), length);
    // The thumb travels only over the length it leaves free, so at the maximum it ends flush with
    // the groove: length 200 and thumb 24 leave 176, and a position halfway gives 88.
    const int at = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                           bar->upsideDown);
    const QRect slider = horizontal ? QRect(r.x() + at, r.y(), thumb, r.height())
                                    : QRect(r.x(), r.y() + at, r.width(), thumb);
    switch (part) {
      case SC_ScrollBarAddLine:
      case SC_ScrollBarSubLine:
        // The arrow buttons get empty rectangles, which lets the groove span the full bar.
        return {};
      case SC_ScrollBarGroove:
        return r;
      case SC_ScrollBarSlider:
        return slider;
      case SC_ScrollBarSubPage:
        return horizontal ? QRect(r.x(), r.y(), at, r.height()) : QRect(r.x(), r.y(), r.width(), at);
      case SC_ScrollBarAddPage:
        // QRect::right() is the last pixel inside, hence the + 1. With a 200 px groove from 0 and
        // a 24 px thumb at 88, the thumb ends at 111 and this part covers 112 to 199, 88 px, with
        // no gap or overlap.
        return horizontal ? QRect(slider.right() + 1, r.y(), r.right() - slider.right(), r.height())
                          : QRect(r.x(), slider.bottom() + 1, r.width(), r.bottom() - slider.bottom());
      default:
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    painter->save();
    painter->fillRect(bar->rect, Theme::bgApp());
    // With nothing to scroll only the background is painted.
    if (bar->maximum > bar->minimum) {
      const bool hot = (bar->state & State_MouseOver) && (bar->activeSubControls & SC_ScrollBarSlider);
      const bool pressed = (bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider);
      // The inset affects the drawing alone: a bar 10 px thick shows a 6 px thumb, but the full
      // thickness still responds to the mouse.
      const QRectF thumb = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(pressed || hot ? Theme::textTertiary() : Theme::stroke().lighter(140));
      const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
      painter->drawRoundedRect(thumb, radius, radius);
    }
    painter->restore();
  }
};

}  // namespace

void AppStyle::apply(QApplication& app) {
  // The proxy takes ownership of the Fusion style and the application takes ownership of the
  // proxy, so neither is deleted here. If Fusion cannot be created, the current style stays and
  // the palette and icons are still applied.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(new DarkStyle(fusion));
  app.setPalette(darkPalette());
  Symbols::ensureIconTheme();
  // Windows and the views that show the application's icon (the Updates page) draw this one.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvane.svg")));
}
