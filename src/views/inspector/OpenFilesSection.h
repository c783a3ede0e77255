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
  // The line under the paths when the process holds more files than the detail carries.
  static std::optional<QString> limitLine(int openFileCount);

 private:
  void build();

  std::optional<ProcessDetail> m_detail;
  QString m_unavailable;
  bool m_built = false;
  DisclosureGroup* m_group = nullptr;
};
