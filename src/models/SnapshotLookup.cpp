/*
 * Parses the text of a machine snapshot back into typed rows. One function finds a section and
 * cuts its lines into cells; the process and port readers check the cell count and the numbers,
 * and skip a row that does not fit instead of failing. The single-row lookups take the first
 * match. Nothing is cached, so each lookup parses the text again.
 */
#include "models/SnapshotLookup.h"

#include <limits>

namespace {

const QString kSeparator = QStringLiteral(" | ");

// Decimal digits with an optional sign ("-" only when allowed), within [low, high].
std::optional<qint64> integer(const QString& text, bool allowMinus, qint64 low, qint64 high) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || (allowMinus && text.at(i) == QLatin1Char('-')))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  // Empty text and a lone sign end here.
  if (i >= text.size()) return std::nullopt;
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // One past high is let through because the lowest qint32, -2147483648, has a magnitude one
    // above the highest. The range test after the sign is applied still rejects +2147483648.
    if (value > high + 1) return std::nullopt;  // past any range here; stops overflow
  }
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<qint32> int32(const QString& text) {
  const auto value = integer(text, true, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
  return value ? std::optional<qint32>(qint32(*value)) : std::nullopt;
}

std::optional<quint16> uint16(const QString& text) {
  const auto value = integer(text, false, 0, std::numeric_limits<quint16>::max());
  return value ? std::optional<quint16>(quint16(*value)) : std::nullopt;
}

}  // namespace

namespace SnapshotLookup {

QList<QStringList> rows(const QString& snapshot, const QString& section) {
  QList<QStringList> result;
  const QStringList lines = snapshot.split(QLatin1Char('\n'));
  // The first line that begins with the section name wins, whatever follows the name. Without a
  // match the index ends at the line count, and the next test returns no rows.
  qsizetype title = 0;
  while (title < lines.size() && !lines.at(title).startsWith(section)) ++title;
  // The line after the title is the column header; an empty one ends the section at the title.
  if (title + 1 >= lines.size() || lines.at(title + 1).isEmpty()) return result;
  for (qsizetype i = title + 2; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    if (line.isEmpty()) break;
    // A note is skipped without ending the section, so rows after it are still read.
    if (line.startsWith(QLatin1Char('('))) continue;
    result.append(line.split(kSeparator));
  }
  return result;
}

QList<ProcessRow> processes(const QString& snapshot) {
  QList<ProcessRow> out;
  // The CPU list comes first, so a pid in both lists is looked up with its CPU row.
  const QList<QStringList> all = rows(snapshot, QStringLiteral("TOP PROCESSES BY CPU")) +
                                 rows(snapshot, QStringLiteral("TOP PROCESSES BY MEMORY"));
  for (const QStringList& cells : all) {
    // The path starts at cell 8, so nine cells are the least a row can have.
    if (cells.size() < 9 || cells.first().isEmpty()) continue;
    const std::optional<qint32> pid = int32(cells.first());
    if (!pid) continue;
    // A path that holds the separator was cut too: cells "/opt/a" and "b" are joined back to
    // "/opt/a | b".
    out.append(ProcessRow{*pid, cells.at(2), cells.at(3), cells.at(4), cells.at(6), cells.mid(8).join(kSeparator)});
  }
  return out;
}

std::optional<ProcessRow> process(qint32 pid, const QString& snapshot) {
  for (const ProcessRow& row : processes(snapshot))
    if (row.pid == pid) return row;
  return std::nullopt;
}

QList<PortRow> ports(const QString& snapshot) {
  QList<PortRow> out;
  for (const QStringList& cells : rows(snapshot, QStringLiteral("LISTENING PORTS"))) {
    if (cells.size() < 6 || cells.first().isEmpty()) continue;
    const std::optional<quint16> port = uint16(cells.first());
    if (!port) continue;
    // "—": a listener no listed process holds.
    const bool ownerless = cells.at(4) == QStringLiteral("\u2014");
    const std::optional<qint32> pid = ownerless ? std::nullopt : int32(cells.at(4));
    // A dash keeps the row without a pid, while any other text that is no number drops the row.
    if (!ownerless && !pid) continue;
    out.append(PortRow{*port, cells.at(1), cells.at(2), cells.at(3), pid, cells.mid(5).join(kSeparator)});
  }
  return out;
}

std::optional<PortRow> port(quint16 port, const QString& snapshot) {
  for (const PortRow& row : ports(snapshot))
    if (row.port == port) return row;
  return std::nullopt;
}

std::optional<QDateTime> collectedAt(const QString& snapshot) {
  static const QString heading = QStringLiteral("MACHINE SNAPSHOT \u2014 collected by Quorvane at ");
  if (!snapshot.startsWith(heading)) return std::nullopt;
  const qsizetype end = snapshot.indexOf(QLatin1Char('\n'));
  // Without a line break the stamp runs to the end of the text, which a length of -1 asks for.
  const QString stamp = snapshot.mid(heading.size(), end < 0 ? -1 : end - heading.size());
  // Only the whole-second UTC form the snapshot writes.
  if (stamp.size() != 20 || !stamp.endsWith(QLatin1Char('Z'))) return std::nullopt;
  // The 20 characters are ten of date, a "T", eight of time and the "Z". Length and ending do not
  // prove the digits, so the result can still be invalid.
  const QDateTime moment = QDateTime::fromString(stamp, Qt::ISODate);
  if (!moment.isValid()) return std::nullopt;
  return moment;
}

}  // namespace SnapshotLookup
