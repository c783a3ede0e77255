#pragma once

#include <QString>
#include <optional>

#include "models/SearchField.h"

// One term of a search: a field term such as "port:3000", or a plain word (no field).
struct SearchTerm {
  std::optional<SearchField> field;
  QString value;
  bool negated = false;

  // The yes/no meaning of the value: "true", "yes", "y", "1", "on" / "false", "no", "n", "0", "off".
  std::optional<bool> boolValue() const { return boolValue(value); }
  static std::optional<bool> boolValue(const QString& text);

  bool operator==(const SearchTerm&) const = default;
};
