// The block parser of an answer. It reads each line a bounded number of times: a table is
// decided from the first two lines of a "|" run, and a list's look-ahead over blank and
// marker-only lines is taken in one stretch. Lines are views into one copy of the answer, so a
// line costs no allocation unless it holds a marker or becomes a block of its own.
#include <QSet>

#include "models/AskMarkup.h"

namespace {

using AskMarkup::trim;

bool isFence(QStringView line) { return trim(line).startsWith(u"```"); }

// A default QRegularExpressionMatch builds a pattern of its own, so "no match" is an empty optional.
std::optional<QRegularExpressionMatch> listItem(QStringView line) {
  if (!AskMarkup::mayBeListItem(line)) return std::nullopt;
  QRegularExpressionMatch match = AskMarkup::listPattern().match(line);
  if (!match.hasMatch()) return std::nullopt;
  return match;
}

bool orderedItem(const QRegularExpressionMatch& match) {
  const QChar first = match.capturedView(1).front();
  return first != QLatin1Char('-') && first != QLatin1Char('*') && first != QChar(0x2022);
}

class Parser {
 public:
  explicit Parser(const QString& answer) : text_(answer) {
    if (text_.contains(u'\r')) text_.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringView all(text_);
    lines_.reserve(all.count(u'\n') + 1);
    qsizetype from = 0;
    for (qsizetype at = all.indexOf(u'\n'); at >= 0; at = all.indexOf(u'\n', from)) {
      lines_.append(all.mid(from, at - from));
      from = at + 1;
    }
    lines_.append(all.mid(from));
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
    const QStringView written = lines_.at(i);
    const QStringView trimmed = trim(written);
    if (trimmed.startsWith(u"```")) return code(i);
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
      const QStringView second = trim(lines_.at(i + 1));
      if (second.startsWith(QLatin1Char('|')) && second.contains(QLatin1Char('-')) &&
          AskMarkup::isSeparator(second.toString()))
        return table(i);
    }
    if (const auto heading = trimmed.startsWith(QLatin1Char('#')) ? AskMarkup::headingText(trimmed.toString())
                                                                  : std::nullopt) {
      flush();
      emitBlock(AskBlock::makeHeading(inlined(*heading)));
      return i + 1;
    }
    if (const auto match = listItem(written)) return list(i, *match);
    if (hasParagraph_) paragraph_ += QLatin1Char('\n');
    hasParagraph_ = true;
    appendInlined(written, paragraph_);
    return i + 1;
  }

  qsizetype code(qsizetype i) {
    flush();
    qsizetype end = i + 1;
    QString body;
    for (; end < lines_.size() && !isFence(lines_.at(end)); ++end) {
      if (end > i + 1) body += QLatin1Char('\n');
      body += lines_.at(end);
    }
    emitBlock(AskBlock::makeCode(body));
    return end + 1;  // after the closing fence, or past the end
  }

  qsizetype table(qsizetype i) {
    flush();
    qsizetype end = i;
    while (end < lines_.size() && trim(lines_.at(end)).startsWith(QLatin1Char('|'))) ++end;
    QStringList header;
    for (const QString& cell : AskMarkup::cells(trim(lines_.at(i)).toString())) header.append(inlined(cell));
    QList<QStringList> rows;
    rows.reserve(end - i - 2);
    for (qsizetype r = i + 2; r < end; ++r) {
      QStringList row;
      for (const QString& cell : AskMarkup::cells(trim(lines_.at(r)).toString())) row.append(inlined(cell));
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
      const QStringView written = lines_.at(next);
      const auto match = listItem(written);
      if (match && orderedItem(*match) == ordered) {
        items.append(inlined(match->captured(2)));
        ++next;
        continue;
      }
      const QStringView trimmed = trim(written);
      if (const auto markers = standalone(trimmed)) {
        listMarkers(*markers, items);
        ++next;
        continue;
      }
      if (!trimmed.isEmpty()) {
        if (written.startsWith(u"  ") && !match) {
          items.last() += QLatin1Char(' ');
          appendInlined(trimmed, items.last());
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
        const QStringView t = trim(lines_.at(after));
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
      const auto resumed = listItem(lines_.at(after));
      if (!resumed || orderedItem(*resumed) != ordered) break;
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
      if (!chipPidSet_.contains(marker.pids.first())) {
        chipPidSet_.insert(marker.pids.first());
        chipPids_.append(marker.pids.first());
      }
      pidChip_ = true;
      return true;
    }
    if (marker.kind == AskMarker::Kind::port && chips_.ports) {
      if (!chipPortSet_.contains(marker.ports.first())) {
        chipPortSet_.insert(marker.ports.first());
        chipPorts_.append(marker.ports.first());
      }
      portChip_ = true;
      return true;
    }
    return false;
  }

  bool isChipMode(const AskMarker& marker) const {
    return (marker.kind == AskMarker::Kind::pid && chips_.pids) ||
           (marker.kind == AskMarker::Kind::port && chips_.ports);
  }

  // The text with its markers replaced (chip links in chip mode, words otherwise); the markers
  // that are not chips wait for the block to be appended.
  QString inlined(const QString& text) {
    if (!text.contains(u"[[")) return text;
    const AskMarkup::Extracted extracted = AskMarkup::extractMarkers(text, [this](const AskMarker& marker) {
      return isChipMode(marker) ? *marker.chipText() : marker.inlineText();
    });
    for (const AskMarker& marker : extracted.markers)
      if (!chip(marker)) pending_.append(marker);
    return extracted.text;
  }

  void appendInlined(QStringView text, QString& to) {
    if (text.contains(u"[["))
      to += inlined(text.toString());
    else
      to += text;
  }

  std::optional<QList<AskMarker>> standalone(QStringView trimmed) const {
    if (!trimmed.startsWith(u"[[")) return std::nullopt;
    return AskMarkup::standaloneMarkers(trimmed.toString());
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
    if (!hasParagraph_) return;
    emitBlock(AskBlock::makeParagraph(paragraph_));
    paragraph_.clear();
    hasParagraph_ = false;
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

  QString text_;
  QList<QStringView> lines_;
  AskMarkup::ChipKinds chips_;
  QList<AskBlock> blocks_;
  QString paragraph_;
  bool hasParagraph_ = false;
  QList<AskMarker> pending_;
  QSet<AskMarker> seen_;
  QList<qint32> chipPids_;  // in order of appearance; the sets answer membership
  QSet<qint32> chipPidSet_;
  QList<quint16> chipPorts_;
  QSet<quint16> chipPortSet_;
  bool pidChip_ = false;
  bool portChip_ = false;
  std::optional<qsizetype> pidTable_;
  std::optional<qsizetype> portTable_;
};

}  // namespace

namespace AskMarkup {

QList<AskBlock> blocks(const QString& answer) { return Parser(answer).run(); }

}  // namespace AskMarkup
