#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// Which of Qt's window-system platforms to try, from the session the application starts in.
namespace SessionPlatform {

// "wayland;xcb" in a Wayland session (WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland), so the
// window is native there and falls back to X11 (XWayland) where the compositor does not answer;
// empty (Qt's own choice) otherwise, and always when QT_QPA_PLATFORM names one.
QByteArray preferred(const QProcessEnvironment& environment);

}  // namespace SessionPlatform
