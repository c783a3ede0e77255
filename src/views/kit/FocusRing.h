#pragma once

#include <QRectF>

class QPainter;
class QWidget;

// The keyboard focus of a painted control. As on the desktops, the ring shows while the control
// holds the focus and the focus last moved by the keyboard (Tab, a shortcut); a click moves the
// focus without one.
namespace FocusRing {

bool shows(const QWidget& widget);
// An outline of `box`, drawn inside it, with the given corner radius.
void paint(QPainter& p, const QRectF& box, qreal radius);

}  // namespace FocusRing
