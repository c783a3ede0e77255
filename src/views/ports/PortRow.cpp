/*
 * Turns a port entry or a connection count into the text and colours of one table line, without
 * keeping any state. Whether the local address is loopback decides the port colour, the bind
 * colour and an extra phrase in the accessibility label. The dash and the row fill come from
 * ProcessRow, so both tables share them.
 */
#include "views/ports/PortRow.h"

#include "models/Loopback.h"
#include "views/kit/Theme.h"
#include "views/processes/ProcessRow.h"

const QColor& PortRow::portColor(const PortEntry& entry) {
  return isLoopback(entry.localAddress) ? Theme::accent() : Theme::warn();
}

const QColor& PortRow::bindColor(const PortEntry& entry) {
  return isLoopback(entry.localAddress) ? Theme::textSecondary() : Theme::warn();
}

const QColor& PortRow::stateDotColor(const PortEntry& entry) {
  return entry.isListening ? Theme::accent() : Theme::info();
}

QString PortRow::connectionsText(int count) {
  if (count <= 0) return ProcessRow::dash();
  return QString::number(count) + QStringLiteral(" conn") + (count == 1 ? QString() : QStringLiteral("s"));
}

// Splits at the same point as connectionsText, so the dash gets the fainter colour.
const QColor& PortRow::connectionsColor(int count) {
  return count > 0 ? Theme::textSecondary() : Theme::textTertiary();
}

QString PortRow::exposureToolTip() { return QStringLiteral("Reachable from your local network"); }

QColor PortRow::rowFill(bool isSelected, bool isAlternate) { return ProcessRow::rowFill(isSelected, isAlternate); }

QString PortRow::accessibilityLabel(const PortEntry& entry) {
  QString label = QStringLiteral("Port ") + QString::number(entry.localPort) + QStringLiteral(", ") + entry.proto +
                  QStringLiteral(", bound to ") + entry.localAddress + QStringLiteral(", ") + entry.state;
  if (!isLoopback(entry.localAddress)) label += QStringLiteral(", reachable from your local network");
  // The user stands in for the PID when the entry has no process, giving "..., name, PID 412" or
  // "..., name, root".
  return label + QStringLiteral(", ") + entry.processName +
         (entry.hasProcess() ? QStringLiteral(", PID ") + QString::number(entry.pid) : QStringLiteral(", ") + entry.user);
}
