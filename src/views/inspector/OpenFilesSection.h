#pragma once

#include <optional>

#include "models/ProcessDetail.h"
#include "views/inspector/InspectorSection.h"

class DisclosureGroup;

// The paths of the process's open files in a foldable group under the total count.
class OpenFilesSection : public InspectorSection {
  Q_OBJECT
 public:
  static constexpr int kPathLimit = 500;

  OpenFilesSection(const std::optional<ProcessDetail>& detail, const QString& unavailable, QWidget* parent = nullptr);

  void setProcessDetail(const std::optional<ProcessDetail>& detail, const QString& unavailable);

  DisclosureGroup* group() const { return m_group; }
  static QString groupLabel(int openFileCount);
  // The line under the paths when the list was cut at its limit and the process holds more:
  // a list shorter than the limit holds every path (the other descriptors have none).
  static std::optional<QString> limitLine(int openFileCount, int pathsShown);

 private:
  void build();

  std::optional<ProcessDetail> m_detail;
  QString m_unavailable;
  bool m_built = false;
  DisclosureGroup* m_group = nullptr;
};
