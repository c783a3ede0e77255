#pragma once

#include <optional>

#include "models/ProcessDetail.h"
#include "views/inspector/InspectorSection.h"

class InspectorRow;

// The code signature of the process: kind, identifier, team, the two flags, the certificate
// authorities and any error; for a verdict of this system's packages the package, its checksum
// check and the hardening flags instead.
class SignatureSection : public InspectorSection {
  Q_OBJECT
 public:
  explicit SignatureSection(const std::optional<ProcessDetail>& detail, QWidget* parent = nullptr);

  void setProcessDetail(const std::optional<ProcessDetail>& detail);

  // This card's own words for the kinds (longer than the table badge's).
  static QString kindLabel(SigningKind kind);
  // The rows of a package verdict after its kind: package, checksum, hardening.
  static QList<InspectorRow*> packageRows(const SignatureInfo& signature);

 private:
  void build();

  std::optional<ProcessDetail> m_detail;
  bool m_built = false;
};
