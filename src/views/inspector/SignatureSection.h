#pragma once

#include <optional>

#include "models/ProcessDetail.h"
#include "views/inspector/InspectorSection.h"

class InspectorRow;

// Where the process's executable comes from: the verdict of this system's packages (the package,
// its distribution, the checksum check), the hardening flags and any error.
class SignatureSection : public InspectorSection {
  Q_OBJECT
 public:
  explicit SignatureSection(const std::optional<ProcessDetail>& detail, QWidget* parent = nullptr);

  void setProcessDetail(const std::optional<ProcessDetail>& detail);

  // This card's own words for the kinds (longer than the table badge's).
  static QString kindLabel(SigningKind kind);
  // The rows of a package verdict after its kind: package, distribution, checksum, hardening.
  static QList<InspectorRow*> packageRows(const SignatureInfo& signature);

 private:
  void build();

  std::optional<ProcessDetail> m_detail;
  bool m_built = false;
};
