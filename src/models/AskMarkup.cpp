#include "models/AskMarkup.h"

#include <QSet>
#include <QUrl>

namespace {

bool isHorizontalSpace(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

QString tidy(QString text) {
  // Runs of spaces become one, as repeated replacing of "  " by " " would leave them.
  QString collapsed;
  collapsed.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char(' ') && collapsed.endsWith(QLatin1Char(' '))) continue;
    collapsed.append(c);
  }
  collapsed.replace(QStringLiteral(" ."), QStringLiteral("."));
  collapsed.replace(QStringLiteral(" ,"), QStringLiteral(","));
  return AskMarkup::trim(collapsed);
}

}  // namespace

namespace AskMarkup {

const QRegularExpression& markerPattern() {
  static const QRegularExpression pattern(QStringLiteral("\\[\\[([^\\[\\]\\n]{1,400})\\]\\]"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

const QRegularExpression& listPattern() {
  static const QRegularExpression pattern(QStringLiteral("^\\s*([-*\\x{2022}]|\\d{1,3}[.)])\\s+(.*)$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

QString trim(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && isHorizontalSpace(text.at(start))) ++start;
  while (end > start && isHorizontalSpace(text.at(end - 1))) --end;
  return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

std::optional<AskMarker> chipMarker(const QString& url) {
  // The scheme is compared on the raw text, since QUrl lower-cases it.
  const QString prefix = QString::fromLatin1(kChipScheme) + QLatin1Char(':');
  if (!url.startsWith(prefix, Qt::CaseSensitive)) return std::nullopt;
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
  // The host as written (the kind is case-insensitive anyway) and the last path component.
  QString path = parsed.path(QUrl::FullyDecoded);
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  const QString last = path.isEmpty() ? QString() : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const std::optional<AskMarker> marker = AskMarker::parse(parsed.host() + QLatin1Char(':') + last);
  if (!marker || !marker->chipText()) return std::nullopt;
  return marker;
}

std::optional<QList<AskMarker>> standaloneMarkers(const QString& line) {
  QList<AskMarker> markers;
  QString rest;
  qsizetype from = 0;
  QRegularExpressionMatchIterator it = markerPattern().globalMatch(line);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    const std::optional<AskMarker> marker = AskMarker::parse(match.captured(1));
    if (!marker) return std::nullopt;
    markers.append(*marker);
    rest += QStringView(line).mid(from, match.capturedStart() - from);
    from = match.capturedEnd();
  }
  if (markers.isEmpty()) return std::nullopt;
  rest += QStringView(line).mid(from);
  if (!trim(rest).isEmpty()) return std::nullopt;
  return markers;
}

Extracted extractMarkers(const QString& text, const Render& render) {
  Extracted result;
  QString out;
  qsizetype from = 0;
  QRegularExpressionMatchIterator it = markerPattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    const std::optional<AskMarker> marker = AskMarker::parse(match.captured(1));
    if (!marker) continue;  // stays in place as literal text
    out += QStringView(text).mid(from, match.capturedStart() - from);
    out += render ? render(*marker) : marker->inlineText();
    result.markers.append(*marker);
    from = match.capturedEnd();
  }
  if (result.markers.isEmpty()) {
    result.text = text;
    return result;
  }
  out += QStringView(text).mid(from);
  result.text = tidy(out);
  return result;
}

ChipKinds chipKinds(const QStringList& lines) {
  QSet<qint32> pids;
  QSet<quint16> ports;
  bool inFence = false;
  for (const QString& line : lines) {
    if (trim(line).startsWith(QStringLiteral("```"))) {
      inFence = !inFence;
      continue;
    }
    if (inFence || !line.contains(QStringLiteral("[["))) continue;
    for (const AskMarker& marker : extractMarkers(line).markers) {
      if (marker.kind == AskMarker::Kind::pid) pids.insert(marker.pids.first());
      if (marker.kind == AskMarker::Kind::port) ports.insert(marker.ports.first());
    }
  }
  return {pids.size() > 1, ports.size() > 1};
}

QStringList cells(const QString& row) {
  QStringList pieces = row.split(QLatin1Char('|'));
  for (QString& piece : pieces) piece = trim(piece);
  if (!pieces.isEmpty() && pieces.first().isEmpty()) pieces.removeFirst();
  if (!pieces.isEmpty() && pieces.last().isEmpty()) pieces.removeLast();
  return pieces;
}

bool isSeparator(const QString& row) {
  for (const QChar c : row)
    if (c != QLatin1Char('|') && c != QLatin1Char('-') && c != QLatin1Char(':') && c != QLatin1Char(' '))
      return false;
  return true;
}

std::optional<QString> headingText(const QString& line) {
  qsizetype hashes = 0;
  while (hashes < line.size() && line.at(hashes) == QLatin1Char('#')) ++hashes;
  if (hashes == 0 || hashes > 6) return std::nullopt;
  if (hashes >= line.size() || line.at(hashes) != QLatin1Char(' ')) return std::nullopt;
  return trim(line.mid(hashes));
}

}  // namespace AskMarkup
