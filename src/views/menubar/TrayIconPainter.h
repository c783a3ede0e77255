#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <functional>

#include "models/MenuBarLabel.h"

// The tray has no room for text beside its icon, so the label is drawn into the icon: a dark
// plate that reads on light and dark panels, the figure in bold across its width, and above it
// the label's symbol where the icon is large enough to hold both.
namespace TrayIconPainter {

// Sizes the icon is drawn at (logical pixels); each also at twice the density.
inline constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

// The colour a look's tint is drawn in on the plate.
QColor color(MenuBarLabelLook::Tint tint);

// How a figure fits a box: the text drawn, its pixel size and its horizontal squeeze.
struct Figure {
  QString text;
  qreal pixelSize = 0;
  qreal stretch = 1;
  bool operator==(const Figure&) const = default;
};

// The figure is as tall as the box when it fits. A wider one is first squeezed sideways down to
// kMinStretch, then made smaller. When "%" would make it smaller than kPercentKeep of the
// height, the "%" is dropped: the number is what the glance is for, and the tooltip still says
// "percent". `advance` gives a text's width at a pixel size.
inline constexpr qreal kMinStretch = 0.75;
inline constexpr qreal kPercentKeep = 0.7;
Figure fit(const QString& text, qreal width, qreal height,
           const std::function<qreal(const QString& text, qreal pixelSize)>& advance);

// One square image of `size` device pixels.
QImage paint(const MenuBarLabelLook& look, int size);

// Every size at 1x and 2x.
QIcon icon(const MenuBarLabelLook& look);

}  // namespace TrayIconPainter
