/*
 * Turns one ProcessEntry into the strings and colours of its table line, its tooltip and its
 * spoken label. The functions keep no state, so the same entry gives the same result, except that
 * the uptime also depends on the refresh time passed in and the user colour on the caller's own
 * uid. Missing figures come out as the shared dash.
 */
#include "views/processes/ProcessRow.h"

#include <limits>

#include "services/Format.h"
#include "views/kit/PlainText.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/Theme.h"

QString ProcessRow::dash() { return QStringLiteral("—"); }

QString ProcessRow::cpuText(const ProcessEntry& entry) {
  return entry.cpu ? QString::asprintf("%.1f", *entry.cpu) : dash();
}

// The limit is exclusive: 60.0 keeps the normal colour, 60.1 warns, and an entry without a figure
// is never coloured as a warning.
const QColor& ProcessRow::cpuColor(const ProcessEntry& entry) {
  return entry.cpu && *entry.cpu > 60 ? Theme::warn() : Theme::textPrimary();
}

QString ProcessRow::memoryText(const ProcessEntry& entry) {
  if (!entry.rss) return dash();
  // Caps the unsigned size at the largest signed 64-bit value, so the number handed on also fits a
  // signed count.
  constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
  return Format::bytes(std::min(*entry.rss, largest));
}

// Measured up to the last refresh, not the present moment, so repaints between two refreshes show
// the same text. A gap of 90500 ms is formatted as 90.5 seconds.
QString ProcessRow::uptimeText(const ProcessEntry& entry, const QDateTime& lastRefresh) {
  const double seconds = double(entry.startTime.msecsTo(lastRefresh)) / 1000.0;
  return Format::duration(seconds);
}

QString ProcessRow::portsCell(const ProcessEntry& entry) {
  return entry.listeningPorts.isEmpty() ? dash() : entry.portsText();
}

const QColor& ProcessRow::portsColor(const ProcessEntry& entry) {
  return entry.listeningPorts.isEmpty() ? Theme::textTertiary() : Theme::accent();
}

const QColor& ProcessRow::userColor(const ProcessEntry& entry, quint32 myUID) {
  return entry.uid == myUID ? Theme::textSecondary() : Theme::textTertiary();
}

QString ProcessRow::nameToolTip(const ProcessEntry& entry) {
  QString tip = entry.path.value_or(entry.name);
  if (entry.script)
    tip += entry.script->isInline() ? QStringLiteral("\nInline code (") + entry.script->path + QLatin1Char(')')
                                    : QStringLiteral("\nScript: ") + entry.script->path;
  return tip;
}

QString ProcessRow::nameText(const ProcessEntry& entry) {
  if (!entry.script) return isolatedText(entry.name);
  const QString& path = entry.script->path;
  // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path; "/opt/app/run.py" has
  // its last slash at 8 and gives "run.py".
  const QString what = entry.script->isInline() ? QStringLiteral("inline code") : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  return isolatedText(entry.name) + QStringLiteral(" \u00B7 ") + isolatedText(what);
}

QColor ProcessRow::rowFill(bool isSelected, bool isAlternate) {
  if (isSelected) return Theme::bgElevated();
  if (isAlternate) return Theme::bgRowAlt();
  return {};
}

QString ProcessRow::accessibilityLabel(const ProcessEntry& entry) {
  QString label = entry.name + QStringLiteral(", PID ") + QString::number(entry.pid) + QStringLiteral(", user ") +
                  entry.user;
  label += QStringLiteral(", CPU ") + cpuText(entry) + QStringLiteral(" percent, memory ") + memoryText(entry);
  label += QStringLiteral(", ") +
           (entry.signature ? SignatureBadge::longName(entry.signature->kind) : QStringLiteral("package unknown"));
  label += QStringLiteral(", ") + (entry.listeningPorts.isEmpty() ? QStringLiteral("no listening ports")
                                                                  : QStringLiteral("listening on ") + entry.portsText());
  return label;
}
