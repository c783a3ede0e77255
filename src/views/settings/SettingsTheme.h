#pragma once

#include <QColor>

// The settings window's own small palette, beside Theme.
namespace SettingsTheme {

const QColor& controlStroke();
const QColor& controlOff();
const QColor& knobOff();
const QColor& onAccent();
const QColor& accentDim();
const QColor& warnDim();
const QColor& dangerDim();
const QColor& dangerStroke();

// Opacity of a disabled control.
constexpr qreal kDisabledOpacity = 0.45;

// The tinted fill of a callout or badge: warn and danger have their own, any other tint the
// accent's.
const QColor& tintedFill(const QColor& tint);

}  // namespace SettingsTheme
