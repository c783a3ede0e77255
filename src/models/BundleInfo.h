#pragma once

#include <QString>
#include <optional>

// The application bundle around an executable.
struct BundleInfo {
  QString path;  // the bundle folder, ending in ".app"
  std::optional<QString> identifier;
  std::optional<QString> name;

  bool operator==(const BundleInfo&) const = default;
};

size_t qHash(const BundleInfo& bundle, size_t seed = 0);
