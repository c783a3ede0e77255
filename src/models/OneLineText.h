#pragma once

#include <QString>

// Text written by other programs made safe to place in a line of our own: a leading home folder
// as "~" (only a whole leading folder: home "/root" leaves "/rootkit" alone), and every control,
// format, line or paragraph separator as a space, so a name cannot forge lines of its own.
namespace OneLineText {

bool isBreakOrControl(char32_t c);
QString abbreviatingHome(const QString& path, const QString& home);
// Control and break characters as spaces.
QString cleaned(const QString& text);

}  // namespace OneLineText
