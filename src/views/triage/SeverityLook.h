#pragma once

#include <QColor>
#include <QString>

#include "models/Severity.h"

// How a severity shows wherever a finding is drawn: its colour, its word and its symbol.
namespace SeverityLook {

// critical danger, medium warn, low info.
const QColor& color(Severity severity);
// "critical", "medium", "low"; callers capitalise or upper-case it where they show it.
QString word(Severity severity);
// The word with its first letter in upper case: "Critical".
QString capitalized(Severity severity);
// "exclamationmark.octagon", "exclamationmark.triangle", "info.circle".
QString symbol(Severity severity);

}  // namespace SeverityLook
