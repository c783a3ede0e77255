#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

#include "models/RawValue.h"
#include "platform/UserDefaults.h"

// Typed reads and writes of single settings. The defaults object is always passed in.
namespace Prefs {

// A stored date, or nothing when the key is absent or holds another type.
std::optional<QDateTime> date(const QString& key, const UserDefaults& defaults);

// Stores a value; an invalid (absent) value removes the key.
void set(const QVariant& value, const QString& key, UserDefaults& defaults);

// The platform's Boolean reading of whatever is stored; the default only when nothing is.
bool flag(const QString& key, bool fallback, const UserDefaults& defaults);

// A stored number as a double; the default when absent or of another type.
// (Named for its type: `double` is a keyword here.)
double doubleValue(const QString& key, double fallback, const UserDefaults& defaults);

// A stored number, or nothing when the key is absent or holds another type.
std::optional<double> number(const QString& key, const UserDefaults& defaults);

// An enumeration with floating-point raw values: the default unless a stored number
// is exactly one of its raw values.
template <typename T>
T value(const QString& key, T fallback, const UserDefaults& defaults) {
  const std::optional<double> raw = number(key, defaults);
  if (!raw) return fallback;
  const std::optional<T> result = fromRaw<T, double>(*raw);
  return result ? *result : fallback;
}

}  // namespace Prefs
