#pragma once

#include <QString>

// Text written by other programs made safe to place in a line of our own: every control, format,
// line or paragraph separator as a space, so a name cannot forge lines of its own.
namespace OneLineText {

bool isBreakOrControl(char32_t c);
// Control and break characters as spaces.
QString cleaned(const QString& text);

}  // namespace OneLineText
