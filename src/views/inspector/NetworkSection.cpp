/*
 * Turns a process's sockets into a card of rows with a count in the header. setProcessDetail()
 * stores the detail and the fallback text and calls build() when either differs; build() tells
 * apart a missing detail, missing sockets, an empty list and a list to show.
 */
#include "views/inspector/NetworkSection.h"

#include <algorithm>

#include "views/inspector/LoadingRow.h"
#include "views/inspector/MessageRow.h"
#include "views/inspector/SocketRow.h"
#include "views/kit/Theme.h"

NetworkSection::NetworkSection(const std::optional<ProcessDetail>& detail, const QString& unavailable,
                               QWidget* parent)
    : InspectorSection(QStringLiteral("Network"), std::nullopt, parent) {
  setProcessDetail(detail, unavailable);
}

std::optional<QString> NetworkSection::countLabel(const std::optional<ProcessDetail>& detail) {
  if (!detail || !detail->sockets || detail->sockets->isEmpty()) return std::nullopt;
  const qsizetype count = detail->sockets->size();
  if (count == 1) return QStringLiteral("1 connection");
  return QString::number(count) + QStringLiteral(" connections");
}

QList<SocketInfo> NetworkSection::ordered(const QList<SocketInfo>& sockets) {
  QList<SocketInfo> result = sockets;
  // A plain partition could shuffle the sockets within each part. With B and D listening, A B C D
  // becomes B D A C.
  std::stable_partition(result.begin(), result.end(), [](const SocketInfo& s) { return s.isListening; });
  return result;
}

void NetworkSection::setProcessDetail(const std::optional<ProcessDetail>& detail, const QString& unavailable) {
  if (m_built && detail == m_detail && unavailable == m_unavailable) return;
  m_detail = detail;
  m_unavailable = unavailable;
  build();
}

void NetworkSection::build() {
  m_built = true;
  clearRows();
  // Set before the early returns, so that a count from the previous detail does not stay in the
  // header.
  setDetail(countLabel(m_detail));
  if (!m_detail) {
    addRow(new LoadingRow);
    return;
  }
  if (!m_detail->sockets) {
    addRow(new MessageRow(m_unavailable, Theme::textSecondary()));
    return;
  }
  if (m_detail->sockets->isEmpty()) {
    addRow(new MessageRow(QStringLiteral("No network sockets"), Theme::textSecondary()));
    return;
  }
  const QList<SocketInfo> sockets = ordered(*m_detail->sockets);
  // The cut follows the ordering, so listening sockets are the last to be left out. Of 450 sockets
  // 300 get a row and the closing line says "Showing 300 of 450 sockets", while the header counts
  // all 450.
  const qsizetype shown = std::min<qsizetype>(sockets.size(), kRowLimit);
  for (qsizetype i = 0; i < shown; ++i) addRow(new SocketRow(sockets[i]));
  if (sockets.size() > kRowLimit) {
    addRow(new MessageRow(QStringLiteral("Showing ") + QString::number(kRowLimit) + QStringLiteral(" of ") +
                              QString::number(sockets.size()) + QStringLiteral(" sockets"),
                          Theme::textSecondary()));
  }
}
