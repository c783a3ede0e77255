#pragma once

#include <QString>
#include <optional>

// The application a process belongs to. Linux has no application bundles: it is the desktop's app
// (identifier = its application id, path = its desktop entry file, empty when none was found) or
// an application's own install folder (no identifier, path = the folder).
struct BundleInfo {
  QString path;
  std::optional<QString> identifier;
  std::optional<QString> name;

  bool operator==(const BundleInfo&) const = default;
};

size_t qHash(const BundleInfo& bundle, size_t seed = 0);
