/*
 * Cuts a path after its first or last ".app" folder: "/A.app/B.app/x" gives "/A.app" or
 * "/A.app/B.app". A path that merely ends in ".app" has no match, since the marker includes the
 * slash.
 */
#include "models/BundlePaths.h"

namespace {
const QLatin1String kMarker(".app/");
}

std::optional<QString> outermostBundlePath(const QString& path) {
  const qsizetype at = path.indexOf(kMarker);
  if (at < 0) return std::nullopt;
  return path.left(at) + QLatin1String(".app");
}

std::optional<QString> innermostBundlePath(const QString& path) {
  const qsizetype at = path.lastIndexOf(kMarker);
  if (at < 0) return std::nullopt;
  return path.left(at) + QLatin1String(".app");
}
