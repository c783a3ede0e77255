#pragma once

#include <QString>

class QFontMetricsF;

// A line of prose cut to a width: after the last whole word that fits, with "…", as the desktops
// cut a sentence. Only a first word wider than the line is cut within itself.
namespace WordElide {

QString elided(const QString& text, const QFontMetricsF& metrics, qreal width);

}  // namespace WordElide
