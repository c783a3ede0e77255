#pragma once

#include <QString>
#include <optional>

// Application bundle folders around an executable path. The outermost one keys icons and
// groups; the innermost one names a process's own bundle (a helper application nested in
// another reports itself). Both are absent when the path holds no ".app/".
std::optional<QString> outermostBundlePath(const QString& path);
std::optional<QString> innermostBundlePath(const QString& path);
