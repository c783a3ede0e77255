#pragma once

#include <QList>

struct CPUSnapshot {
  double user = 0;  // percent, nice included
  double system = 0;
  double idle = 100;
  QList<double> loadAverage{0, 0, 0};  // 1, 5 and 15 minutes
  int threads = 0;
  bool threadsArePartial = false;  // the sum covers only the processes that could be read
  // The shares are a difference between two readings of the counters: until a second reading
  // with time between them, user, system and idle are placeholders, not figures.
  bool sharesMeasured = false;

  bool operator==(const CPUSnapshot&) const = default;
};
