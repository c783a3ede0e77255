// The block parser of an answer. It reads each line a bounded number of times: a table is
// decided from the first two lines of a "|" run, and a list's look-ahead over blank and
// marker-only lines is taken in one stretch.
#include <QSet>

#include "models/AskMarkup.h"

namespace {

using AskMarkup::trim;

bool isFence(const QString& line) { return trim(line).startsWith(QStringLiteral("```")); }

bool orderedItem(const QRegularExpressionMatch& match) {
  const QChar first = match.capturedView(1).front();
  return first != QLatin1Char('-') && first != QLatin1Char('*') && first != QChar(0x2022);
}

class Parser {
 public:
  explicit Parser(const QString& answer) {
    QString text = answer;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines_ = text.split(QLatin1Char('\n'));
    chips_ = AskMarkup::chipKinds(lines_);
  }

  QList<AskBlock> run() {
    qsizetype i = 0;
    while (i < lines_.size()) i = line(i);
    flush();
    insertChipTables();
    return blocks_;
  }

 private:
  // Handles the line at i and any lines it takes with it; gives the next line to read.
  qsizetype line(qsizetype i) {
    const QString& written = lines_.at(i);
    const QString trimmed = trim(written);
    if (trimmed.startsWith(QStringLiteral("```"))) return code(i);
    if (trimmed.isEmpty()) {
      flush();
      return i + 1;
    }
    if (const auto markers = standalone(trimmed)) {
      flush();
      for (const AskMarker& marker : *markers) {
        if (chip(marker)) continue;
        if (seen_.contains(marker)) continue;
        seen_.insert(marker);
        blocks_.append(AskBlock::makeMarker(marker));
      }
      markTablePositions();
      return i + 1;
    }
    if (trimmed.startsWith(QLatin1Char('|')) && i + 1 < lines_.size()) {
      const QString second = trim(lines_.at(i + 1));
      if (second.startsWith(QLatin1Char('|')) && second.contains(QLatin1Char('-')) && AskMarkup::isSeparator(second))
        return table(i);
    }
    if (const auto heading = AskMarkup::headingText(trimmed)) {
      flush();
      emitBlock(AskBlock::makeHeading(inlined(*heading)));
      return i + 1;
    }
    if (const QRegularExpressionMatch match = AskMarkup::listPattern().match(written); match.hasMatch())
      return list(i, match);
    paragraph_.append(inlined(written));
    return i + 1;
  }

  qsizetype code(qsizetype i) {
    flush();
    qsizetype end = i + 1;
    while (end < lines_.size() && !isFence(lines_.at(end))) ++end;
    emitBlock(AskBlock::makeCode(lines_.mid(i + 1, end - i - 1).join(QLatin1Char('\n'))));
    return end + 1;  // after the closing fence, or past the end
  }

  qsizetype table(qsizetype i) {
    flush();
    qsizetype end = i;
    while (end < lines_.size() && trim(lines_.at(end)).startsWith(QLatin1Char('|'))) ++end;
    QStringList header;
    for (const QString& cell : AskMarkup::cells(trim(lines_.at(i)))) header.append(inlined(cell));
    QList<QStringList> rows;
    for (qsizetype r = i + 2; r < end; ++r) {
      QStringList row;
      for (const QString& cell : AskMarkup::cells(trim(lines_.at(r)))) row.append(inlined(cell));
      rows.append(row);
    }
    emitBlock(AskBlock::makeTable(header, rows));
    return end;
  }

  qsizetype list(qsizetype i, const QRegularExpressionMatch& first) {
    flush();
    const bool ordered = orderedItem(first);
    QStringList items{inlined(first.captured(2))};
    qsizetype next = i + 1;
    while (next < lines_.size()) {
      const QString& written = lines_.at(next);
      const QRegularExpressionMatch match = AskMarkup::listPattern().match(written);
      if (match.hasMatch() && orderedItem(match) == ordered) {
        items.append(inlined(match.captured(2)));
        ++next;
        continue;
      }
      const QString trimmed = trim(written);
      if (const auto markers = standalone(trimmed)) {
        listMarkers(*markers, items);
        ++next;
        continue;
      }
      if (!trimmed.isEmpty()) {
        if (written.startsWith(QStringLiteral("  ")) && !match.hasMatch()) {
          items.last() += QLatin1Char(' ') + inlined(trimmed);
          ++next;
          continue;
        }
        break;
      }
      // A blank line: the list goes on only when the next line that is neither blank nor
      // marker-only is an item of the same kind; the stretch in between is taken at once.
      qsizetype after = next + 1;
      QList<QList<AskMarker>> between;
      while (after < lines_.size()) {
        const QString t = trim(lines_.at(after));
        if (t.isEmpty()) {
          ++after;
          continue;
        }
        if (const auto markers = standalone(t)) {
          between.append(*markers);
          ++after;
          continue;
        }
        break;
      }
      if (after >= lines_.size()) break;
      const QRegularExpressionMatch resumed = AskMarkup::listPattern().match(lines_.at(after));
      if (!resumed.hasMatch() || orderedItem(resumed) != ordered) break;
      for (const QList<AskMarker>& markers : between) listMarkers(markers, items);
      next = after;
    }
    emitBlock(AskBlock::makeList(items, ordered));
    return next;
  }

  void listMarkers(const QList<AskMarker>& markers, QStringList& items) {
    for (const AskMarker& marker : markers) {
      if (chip(marker))
        items.last() += QLatin1Char(' ') + *marker.chipText();
      else
        pending_.append(marker);
    }
  }

  // Records a chip-mode pid or port marker; false for every other marker.
  bool chip(const AskMarker& marker) {
    if (marker.kind == AskMarker::Kind::pid && chips_.pids) {
      if (!chipPids_.contains(marker.pids.first())) chipPids_.append(marker.pids.first());
      pidChip_ = true;
      return true;
    }
    if (marker.kind == AskMarker::Kind::port && chips_.ports) {
      if (!chipPorts_.contains(marker.ports.first())) chipPorts_.append(marker.ports.first());
      portChip_ = true;
      return true;
    }
    return false;
  }

  bool isChipMode(const AskMarker& marker) const {
    return (marker.kind == AskMarker::Kind::pid && chips_.pids) ||
           (marker.kind == AskMarker::Kind::port && chips_.ports);
  }

  QString inlined(const QString& text) {
    if (!text.contains(QStringLiteral("[["))) return text;
    const AskMarkup::Extracted extracted = AskMarkup::extractMarkers(text, [this](const AskMarker& marker) {
      return isChipMode(marker) ? *marker.chipText() : marker.inlineText();
    });
    for (const AskMarker& marker : extracted.markers)
      if (!chip(marker)) pending_.append(marker);
    return extracted.text;
  }

  std::optional<QList<AskMarker>> standalone(const QString& trimmed) const {
    if (!trimmed.startsWith(QStringLiteral("[["))) return std::nullopt;
    return AskMarkup::standaloneMarkers(trimmed);
  }

  void markTablePositions() {
    if (pidChip_) pidTable_ = blocks_.size();
    if (portChip_) portTable_ = blocks_.size();
    pidChip_ = portChip_ = false;
  }

  void emitBlock(const AskBlock& block) {
    blocks_.append(block);
    markTablePositions();
    for (const AskMarker& marker : std::as_const(pending_)) {
      if (seen_.contains(marker)) continue;
      seen_.insert(marker);
      blocks_.append(AskBlock::makeMarker(marker));
    }
    pending_.clear();
  }

  void flush() {
    if (paragraph_.isEmpty()) return;
    emitBlock(AskBlock::makeParagraph(paragraph_.join(QLatin1Char('\n'))));
    paragraph_.clear();
  }

  void insertChipTables() {
    struct Entry {
      qsizetype at;
      AskMarker marker;
      int order;
    };
    QList<Entry> entries;
    if (pidTable_) entries.append({*pidTable_, AskMarker::makeProcesses(chipPids_), 0});
    if (portTable_) entries.append({*portTable_, AskMarker::makePorts(chipPorts_), 1});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return a.at != b.at ? a.at > b.at : a.order > b.order;
    });
    for (const Entry& entry : entries) blocks_.insert(entry.at, AskBlock::makeMarker(entry.marker));
  }

  QStringList lines_;
  AskMarkup::ChipKinds chips_;
  QList<AskBlock> blocks_;
  QStringList paragraph_;
  QList<AskMarker> pending_;
  QSet<AskMarker> seen_;
  QList<qint32> chipPids_;
  QList<quint16> chipPorts_;
  bool pidChip_ = false;
  bool portChip_ = false;
  std::optional<qsizetype> pidTable_;
  std::optional<qsizetype> portTable_;
};

}  // namespace

namespace AskMarkup {

QList<AskBlock> blocks(const QString& answer) { return Parser(answer).run(); }

}  // namespace AskMarkup
