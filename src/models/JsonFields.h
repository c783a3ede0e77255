#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "models/ChatDate.h"

// Strict reads of one key of a stored JSON object: none when the key is missing or its value
// has another type. No value is ever converted (a text "true" is no Bool, 2.5 is no Int).
namespace JsonFields {

std::optional<QString> string(const QJsonObject& object, QLatin1StringView key);
std::optional<double> number(const QJsonObject& object, QLatin1StringView key);
// A whole number that fits an int.
std::optional<int> integer(const QJsonObject& object, QLatin1StringView key);
std::optional<bool> boolean(const QJsonObject& object, QLatin1StringView key);
std::optional<ChatDate> date(const QJsonObject& object, QLatin1StringView key);
std::optional<QUuid> id(const QJsonObject& object, QLatin1StringView key);

}  // namespace JsonFields
