#pragma once

#include <QString>
#include <optional>

// Enumerations with raw values: each provides `toRaw(E)` and a specialisation of
// `fromRaw<E, Raw>`, which gives no value for a raw value it does not know.
template <typename E, typename Raw = QString>
std::optional<E> fromRaw(const Raw& raw);
