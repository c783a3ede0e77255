#include "models/AskMarkup.h"

#include <QHash>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace {

bool isHorizontalSpace(QChar c) {
  if (c.unicode() < 0x80) return c == QLatin1Char(' ') || c == QLatin1Char('\t');
  return c.category() == QChar::Separator_Space;
}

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

// Stretches of a paragraph whose characters are shown as they are, so that a marker in them
// stays text: code spans, and the alt text of images ("![…](…)"), which is never drawn as prose.
// Sorted and disjoint; found in one pass (closers are looked up by run length).
QList<std::pair<qsizetype, qsizetype>> literalStretches(QStringView text) {
  QHash<qsizetype, std::vector<qsizetype>> runs;  // backtick run length -> starts
  for (qsizetype i = 0; i < text.size();) {
    if (text.at(i) != QLatin1Char('`')) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && text.at(end) == QLatin1Char('`')) ++end;
    runs[end - i].push_back(i);
    i = end;
  }
  QList<std::pair<qsizetype, qsizetype>> stretches;
  std::vector<std::pair<qsizetype, bool>> open;  // "[" positions, and whether an image's
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\\') && i + 1 < text.size()) {
      i += 2;
      continue;
    }
    if (c == QLatin1Char('`')) {
      qsizetype end = i;
      while (end < text.size() && text.at(end) == QLatin1Char('`')) ++end;
      const std::vector<qsizetype>& same = runs[end - i];
      const auto close = std::upper_bound(same.begin(), same.end(), i);
      if (close == same.end()) {
        i = end;
        continue;
      }
      stretches.append({i, *close + (end - i)});
      i = *close + (end - i);
      continue;
    }
    if (c == QLatin1Char('[')) open.push_back({i, i > 0 && text.at(i - 1) == QLatin1Char('!')});
    if (c == QLatin1Char(']') && !open.empty()) {
      const auto [start, image] = open.back();
      open.pop_back();
      if (image) stretches.append({start - 1, i + 1});
    }
    ++i;
  }
  // Alt texts close after the code spans and images inside them: sorted, then merged.
  std::sort(stretches.begin(), stretches.end());
  QList<std::pair<qsizetype, qsizetype>> merged;
  for (const auto& s : std::as_const(stretches)) {
    if (!merged.isEmpty() && s.first < merged.last().second)
      merged.last().second = std::max(merged.last().second, s.second);
    else
      merged.append(s);
  }
  return merged;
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

QStringView trim(QStringView text) {
  qsizetype start = 0, end = text.size();
  while (start < end && isHorizontalSpace(text.at(start))) ++start;
  while (end > start && isHorizontalSpace(text.at(end - 1))) --end;
  return text.mid(start, end - start);
}

QString trim(const QString& text) {
  const QStringView trimmed = trim(QStringView(text));
  return trimmed.size() == text.size() ? text : trimmed.toString();
}

QList<MarkerSpan> markerSpans(QStringView text) {
  // The pattern's inside is 1 to 400 characters other than "[", "]" and a line feed, so a match
  // starts at "[[" and its inside runs to the first such character, which must begin "]]".
  QList<MarkerSpan> spans;
  qsizetype p = text.indexOf(QStringLiteral("[["));
  while (p >= 0 && p + 1 < text.size()) {
    const qsizetype inside = p + 2;
    qsizetype q = inside;
    // Code points, not UTF-16 units, are what the pattern counts.
    qsizetype counted = 0;
    while (q < text.size() && counted <= 400) {
      const QChar c = text.at(q);
      if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\n')) break;
      q += (c.isHighSurrogate() && q + 1 < text.size() && text.at(q + 1).isLowSurrogate()) ? 2 : 1;
      ++counted;
    }
    if (counted >= 1 && counted <= 400 && q + 1 < text.size() && text.at(q) == QLatin1Char(']') &&
        text.at(q + 1) == QLatin1Char(']')) {
      spans.append({p, q + 2});
      p = text.indexOf(QStringLiteral("[["), q + 2);
    } else {
      p = text.indexOf(QStringLiteral("[["), p + 1);
    }
  }
  return spans;
}

bool mayBeListItem(QStringView line) {
  for (const QChar c : line) {
    if (c.isSpace()) continue;
    return c == QLatin1Char('-') || c == QLatin1Char('*') || c == QChar(0x2022) || c.isDigit();
  }
  return false;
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
  const QStringView view(line);
  const QList<MarkerSpan> spans = markerSpans(view);
  if (spans.isEmpty()) return std::nullopt;
  QList<AskMarker> markers;
  markers.reserve(spans.size());
  qsizetype from = 0;
  for (const MarkerSpan& span : spans) {
    if (!trim(view.mid(from, span.start - from)).isEmpty()) return std::nullopt;
    const std::optional<AskMarker> marker = AskMarker::parse(view.mid(span.start + 2, span.end - span.start - 4));
    if (!marker) return std::nullopt;
    markers.append(*marker);
    from = span.end;
  }
  if (!trim(view.mid(from)).isEmpty()) return std::nullopt;
  return markers;
}

Extracted extractMarkers(const QString& text, const Render& render) {
  Extracted result;
  const QStringView view(text);
  QString out;
  qsizetype from = 0;
  const QList<MarkerSpan> spans = markerSpans(view);
  const bool mayHideMarkers = !spans.isEmpty() && (text.contains(QLatin1Char('`')) || text.contains(u"!["));
  const QList<std::pair<qsizetype, qsizetype>> literal = mayHideMarkers ? literalStretches(view)
                                                                        : QList<std::pair<qsizetype, qsizetype>>();
  qsizetype stretch = 0;
  for (const MarkerSpan& span : spans) {
    while (stretch < literal.size() && literal[stretch].second <= span.start) ++stretch;
    // In a code span or an image's alt text, a marker is text.
    if (stretch < literal.size() && literal[stretch].first < span.end) continue;
    const std::optional<AskMarker> marker = AskMarker::parse(view.mid(span.start + 2, span.end - span.start - 4));
    if (!marker) continue;  // stays in place as literal text
    out += view.mid(from, span.start - from);
    out += render ? render(*marker) : marker->inlineText();
    result.markers.append(*marker);
    from = span.end;
  }
  if (result.markers.isEmpty()) {
    result.text = text;
    return result;
  }
  out += view.mid(from);
  result.text = tidy(out);
  return result;
}

ChipKinds chipKinds(const QList<QStringView>& lines) {
  QSet<qint32> pids;
  QSet<quint16> ports;
  // Marker-only lines alone keep their cards where they stand, a few of them: a kind needs a
  // marker within text, or more distinct values than cards are shown apart.
  constexpr qsizetype kStandaloneCards = 4;
  bool inlinePid = false;
  bool inlinePort = false;
  bool inFence = false;
  for (const QStringView line : lines) {
    if (trim(line).startsWith(u"```")) {
      inFence = !inFence;
      continue;
    }
    if (inFence) continue;
    const QList<MarkerSpan> spans = markerSpans(line);
    if (spans.isEmpty()) continue;
    const bool standalone = trim(line).startsWith(u"[[") && standaloneMarkers(line.toString());
    const bool mayHideMarkers = line.contains(QLatin1Char('`')) || line.contains(u"![");
    const QList<std::pair<qsizetype, qsizetype>> literal =
        mayHideMarkers ? literalStretches(line) : QList<std::pair<qsizetype, qsizetype>>();
    qsizetype stretch = 0;
    for (const MarkerSpan& span : spans) {
      // A marker in a code span or an image's alt text is text, as extractMarkers reads it.
      while (stretch < literal.size() && literal[stretch].second <= span.start) ++stretch;
      if (stretch < literal.size() && literal[stretch].first < span.end) continue;
      const std::optional<AskMarker> marker = AskMarker::parse(line.mid(span.start + 2, span.end - span.start - 4));
      if (!marker) continue;
      if (marker->kind == AskMarker::Kind::pid) {
        pids.insert(marker->pids.first());
        inlinePid = inlinePid || !standalone;
      }
      if (marker->kind == AskMarker::Kind::port) {
        ports.insert(marker->ports.first());
        inlinePort = inlinePort || !standalone;
      }
    }
  }
  const auto chips = [](bool inText, qsizetype distinct) {
    return distinct > 1 && (inText || distinct > kStandaloneCards);
  };
  return {chips(inlinePid, pids.size()), chips(inlinePort, ports.size())};
}

ChipKinds chipKinds(const QStringList& lines) {
  QList<QStringView> views;
  views.reserve(lines.size());
  for (const QString& line : lines) views.append(line);
  return chipKinds(views);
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
