#pragma once

#include <QColor>

#include "models/SignatureInfo.h"

// The colour that shows a signing kind wherever a signature is shown.
QColor color(SigningKind kind);
