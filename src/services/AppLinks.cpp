#include "services/AppLinks.h"

namespace AppLinks {

namespace {
const QString kSiteRoot = QStringLiteral("https://quorvane.velkaris.com");
}

QUrl site() {
  static const QUrl url(kSiteRoot);
  return url;
}

QUrl changelog() {
  static const QUrl url(kSiteRoot + QStringLiteral("/#changelog"));
  return url;
}

QUrl privacy() {
  static const QUrl url(kSiteRoot + QStringLiteral("/privacy"));
  return url;
}

QUrl support() {
  static const QUrl url(QStringLiteral("mailto:support@velkaris.com"));
  return url;
}

}  // namespace AppLinks
