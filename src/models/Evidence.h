#pragma once

#include <QString>

// One labelled fact shown under a finding.
struct Evidence {
  QString label;
  QString value;

  bool operator==(const Evidence&) const = default;
};

size_t qHash(const Evidence& evidence, size_t seed = 0);
