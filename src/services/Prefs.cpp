/*
 * Reads settings by the type they are stored as: a date or number held as another type counts as
 * absent and is not converted.
 */
#include "services/Prefs.h"

namespace Prefs {

std::optional<QDateTime> date(const QString& key, const UserDefaults& defaults) {
  const QVariant stored = defaults.object(key);
  if (stored.typeId() != QMetaType::QDateTime) return std::nullopt;
  return stored.toDateTime();
}

void set(const QVariant& value, const QString& key, UserDefaults& defaults) { defaults.setObject(value, key); }

bool flag(const QString& key, bool fallback, const UserDefaults& defaults) {
  // Presence is tested apart from the value, so a stored false wins over a true fallback.
  if (!defaults.contains(key)) return fallback;
  return defaults.boolForKey(key);
}

std::optional<double> number(const QString& key, const UserDefaults& defaults) {
  const QVariant stored = defaults.object(key);
  switch (stored.typeId()) {
    // A stored 64-bit 3 reads as 3.0; the text "3" gives nothing.
    case QMetaType::LongLong:
    case QMetaType::Double:
      return stored.toDouble();
    default:
      return std::nullopt;
  }
}

double doubleValue(const QString& key, double fallback, const UserDefaults& defaults) {
  return number(key, defaults).value_or(fallback);
}

}  // namespace Prefs
