#pragma once

#include <QPalette>

class QApplication;

// The application's look: the Fusion style with a dark palette made from Theme.
namespace AppStyle {

QPalette darkPalette();

// Sets the style, the palette and the icon theme for the whole application.
void apply(QApplication& app);

}  // namespace AppStyle
