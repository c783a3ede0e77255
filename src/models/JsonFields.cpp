/*
 * Each reader fetches the value under a key, checks its JSON type and returns nothing on a
 * mismatch. A missing key yields an undefined value, which fails the same type check. The integer
 * and date readers build on number, and id builds on string, so they inherit those checks.
 */
#include "models/JsonFields.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

#include "models/ChatId.h"

namespace JsonFields {

std::optional<QString> string(const QJsonObject& object, QLatin1StringView key) {
  const QJsonValue value = object.value(key);
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

std::optional<double> number(const QJsonObject& object, QLatin1StringView key) {
  const QJsonValue value = object.value(key);
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// The range test has to come before the cast, since casting an out-of-range double to int is
// undefined. 3.0 gives 3, while 2.5 fails because its floor is 2.
std::optional<int> integer(const QJsonObject& object, QLatin1StringView key) {
  const auto value = number(object, key);
  if (!value || std::floor(*value) != *value) return std::nullopt;
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<bool> boolean(const QJsonObject& object, QLatin1StringView key) {
  const QJsonValue value = object.value(key);
  if (!value.isBool()) return std::nullopt;
  return value.toBool();
}

std::optional<ChatDate> date(const QJsonObject& object, QLatin1StringView key) {
  const auto seconds = number(object, key);
  if (!seconds) return std::nullopt;
  return ChatDate{*seconds};
}

std::optional<QUuid> id(const QJsonObject& object, QLatin1StringView key) {
  const auto text = string(object, key);
  if (!text) return std::nullopt;
  return ChatId::parse(*text);
}

}  // namespace JsonFields
