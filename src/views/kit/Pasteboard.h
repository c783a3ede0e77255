#pragma once

#include <QString>

// The general clipboard of the desktop.
namespace Pasteboard {

// Replaces whatever the clipboard held with `text` alone, as plain text.
void copy(const QString& text);

}  // namespace Pasteboard
