#include "services/AppBuild.h"

#include "QuorvaneBuild.h"

namespace AppBuild {

QString version() { return QStringLiteral(QUORVANE_VERSION_TEXT); }
QString buildNumber() { return QStringLiteral(QUORVANE_BUILD_NUMBER_TEXT); }
QString updateKey() { return QString::fromUtf8(QUORVANE_UPDATE_KEY_TEXT); }

bool updatesConfigured(const QVariant& key) {
  if (key.typeId() != QMetaType::QString) return false;
  const QString text = key.toString();
  return !text.isEmpty() && !text.startsWith(QLatin1String("REPLACE_WITH"));
}

}  // namespace AppBuild
