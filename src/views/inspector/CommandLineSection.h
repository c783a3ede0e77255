#pragma once

#include <optional>

#include "models/ProcessDetail.h"
#include "views/inspector/InspectorSection.h"

class DisclosureGroup;
class IconButton;
class SelectableText;

// The argument vector as one shell-quoted command line with a copy button, and the
// environment, sorted, in a foldable group.
class CommandLineSection : public InspectorSection {
  Q_OBJECT
 public:
  CommandLineSection(const std::optional<ProcessDetail>& detail, const QString& unavailable,
                     QWidget* parent = nullptr);

  // Rebuilds the rows for another detail; the same inputs change nothing.
  void setProcessDetail(const std::optional<ProcessDetail>& detail, const QString& unavailable);

  // Empty when the arguments are not shown.
  QString commandLine() const { return m_commandLine; }
  SelectableText* commandLineText() const { return m_text; }
  IconButton* copyButton() const { return m_copy; }
  DisclosureGroup* environmentGroup() const { return m_environment; }
  // The environment's entries in the order shown.
  static QStringList sortedEnvironment(const QStringList& environment);

 private:
  void build();

  std::optional<ProcessDetail> m_detail;
  QString m_unavailable;
  bool m_built = false;
  QString m_commandLine;
  SelectableText* m_text = nullptr;
  IconButton* m_copy = nullptr;
  DisclosureGroup* m_environment = nullptr;
};
