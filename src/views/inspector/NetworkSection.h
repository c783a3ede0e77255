#pragma once

#include <optional>

#include "models/ProcessDetail.h"
#include "views/inspector/InspectorSection.h"

// Every socket of the process, listening ones first, with the number of connections in the
// header; at most 300 rows.
class NetworkSection : public InspectorSection {
  Q_OBJECT
 public:
  static constexpr int kRowLimit = 300;

  NetworkSection(const std::optional<ProcessDetail>& detail, const QString& unavailable, QWidget* parent = nullptr);

  void setProcessDetail(const std::optional<ProcessDetail>& detail, const QString& unavailable);

  static std::optional<QString> countLabel(const std::optional<ProcessDetail>& detail);
  // Listening sockets first, each part in the detail's order.
  static QList<SocketInfo> ordered(const QList<SocketInfo>& sockets);

 private:
  void build();

  std::optional<ProcessDetail> m_detail;
  QString m_unavailable;
  bool m_built = false;
};
