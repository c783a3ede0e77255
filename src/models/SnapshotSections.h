#pragma once

// Which optional sections the machine snapshot carries. The defaults are those of a first start.
struct SnapshotSections {
  bool processes = true;
  bool ports = true;
  bool findings = true;
  bool launchItems = false;

  bool operator==(const SnapshotSections&) const = default;
};
