/*
 * Picks a platform list from environment variables; an empty variable counts as unset, so an empty
 * QT_QPA_PLATFORM does not stop the Wayland check.
 */
#include "platform/SessionPlatform.h"

namespace SessionPlatform {

QByteArray preferred(const QProcessEnvironment& environment) {
  if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) return {};
  const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
                       environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
  return wayland ? QByteArrayLiteral("wayland;xcb") : QByteArray();
}

}  // namespace SessionPlatform
