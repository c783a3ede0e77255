#pragma once

#include <QColor>

// The application's dark palette. Every view takes its colours from here by name.
namespace Theme {

const QColor& bgApp();
const QColor& bgPanel();
const QColor& bgElevated();
const QColor& bgRowAlt();
const QColor& stroke();
const QColor& textPrimary();
const QColor& textSecondary();
const QColor& textTertiary();
const QColor& accent();
const QColor& accentDim();
const QColor& accentStroke();
const QColor& warn();
const QColor& warnDim();
const QColor& warnStroke();
const QColor& danger();
const QColor& dangerDim();
const QColor& dangerFill();
const QColor& dangerStroke();
const QColor& info();
const QColor& infoDim();

// The colour at the given opacity (a tint or stroke of a palette colour).
QColor withAlpha(QColor colour, qreal alpha);

}  // namespace Theme
