#pragma once

#include <QList>
#include <optional>

#include "models/RawValue.h"

// Ordered by raw value: critical sorts before medium, medium before low.
enum class Severity { critical = 0, medium = 1, low = 2 };

int toRaw(Severity severity);
template <>
std::optional<Severity> fromRaw<Severity, int>(const int& raw);

// The order in which the views list them.
const QList<Severity>& allSeverities();
