/*
 * Shortens a path inside the home folder; a trailing slash on home is ignored, so "/home/ann/"
 * turns "/home/ann/x" into "~/x".
 */
#include "models/HomePath.h"

QString abbreviatingHome(const QString& text, const QString& home) {
  QString base = home;
  while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
  if (base.isEmpty() || base == QLatin1String("/") || !text.startsWith(base)) return text;
  if (text.size() != base.size() && text.at(base.size()) != QLatin1Char('/')) return text;
  return QLatin1Char('~') + text.mid(base.size());
}
