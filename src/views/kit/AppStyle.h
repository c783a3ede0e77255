#pragma once

#include <QPalette>

class QApplication;

// The application's look: the Fusion style with a dark palette made from Theme.
namespace AppStyle {

QPalette darkPalette();

// Sets the style, the palette, the icon theme and the application's icon for the whole application.
void apply(QApplication& app);

}  // namespace AppStyle
