#pragma once

#include <QtGlobal>

// The two process-list filters, in this order.
enum class ProcessFilter { onlyMine, onlyListening };

// The filter settings in force.
struct ProcessFilters {
  bool onlyMine = false;
  bool onlyListening = false;
  quint32 myUID = 0;  // the user id the application runs as

  bool operator==(const ProcessFilters&) const = default;
};
