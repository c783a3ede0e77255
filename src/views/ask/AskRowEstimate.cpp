/*
 * Estimates pixel heights of transcript rows by counting characters and multiplying wrapped lines
 * by font line heights, with fixed paddings added. Raw markup goes through Reader, a line scanner
 * that collects paragraph, list and table heights and turns them into blocks with gaps between;
 * parts already parsed into sheets are summed from their runs instead. Both ways share the same
 * constants, font metrics and wrapping rule, so a change to one of these shifts both. The metrics
 * are measured once, on first use, and kept.
 */
#include "views/ask/AskRowEstimate.h"

#include <QFontMetricsF>
#include <QSet>
#include <QWidget>
#include <QtMath>

#include "models/AskMarkup.h"
#include "views/ask/AskAnswerParts.h"
#include "views/ask/AskPortsTable.h"
#include "views/ask/AskProcessesTable.h"
#include "views/ask/AskTopProcessesView.h"
#include "views/ask/AskTranscript.h"
#include "views/kit/Fonts.h"

namespace {

// Measured from the views they stand for (see AskRowEstimateTest), not derived from them.
constexpr int kBlockGap = 12;    // between the blocks of an answer, and above the row under it
constexpr int kMetaRow = 19;     // "Snapshot …  ·  claude" with Copy and Retry
constexpr int kListGap = 6;
constexpr int kListIndent = 22;  // the item mark and its gap
constexpr int kCodePadding = 26;
constexpr int kCodeBar = 14;     // the scroll bar of a code line wider than the column
constexpr int kCellPadding = 12;
constexpr int kHeaderPadding = 14;
// Taken off the column width once per table, before the rest is shared among its columns.
constexpr int kTableSides = 28;
constexpr int kCellGap = 12;
constexpr int kLiveHeader = 27;  // the column titles of a processes or ports table
constexpr int kLiveRow = 28;
constexpr int kTopHeader = 28;   // a top-five view's title row
constexpr int kPortStates = 52;
constexpr int kEntityCard = 104;
constexpr int kChipChars = 14;   // a chip's label, "proc12 · 4242"
constexpr int kPillPadding = 16;
constexpr int kPillSides = 26;
constexpr int kLeadingRoom = 120;
constexpr int kFailurePadding = 17;
constexpr int kFailureSides = 24 + 15 + 10 + 10 + 76;  // margins, symbol, gaps, Retry

struct Font {
  qreal character = 7;  // the mean advance of running text
  int line = 18;
};

// The average advance over a sample sentence stands for every character, so no text has to be
// measured later. The line height is rounded up to whole pixels before the extra spacing is added.
Font measure(const QFont& font, int extraLineSpacing = 0) {
  static const QString sample =
      QStringLiteral("The process talks to a local socket, which is normal for this kind of service; see the log.");
  const QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(sample) / sample.size(), qCeil(metrics.lineSpacing()) + extraLineSpacing};
}

struct Metrics {
  Font prose = measure(Fonts::system(14), 4);
  Font heading = measure(Fonts::system(14, QFont::DemiBold), 4);
  Font code = measure(Fonts::monospaced(12));
  Font cell = measure(Fonts::system(12.5));
  Font header = measure(Fonts::system(11, QFont::DemiBold));
  Font question = measure(Fonts::system(13.5));
  Font failure = measure(Fonts::system(13), 3);
};

const Metrics& metrics() {
  // Built on the first call, which therefore needs the GUI application to exist. A font change
  // after that is not picked up.
  static const Metrics m;
  return m;
}

// Wrapped lines of `chars` characters; words do not fill a line to its end.
int wrapped(qsizetype chars, const Font& font, int width) {
  // Lines are taken to be nine tenths full: at 700 pixels and 7 per character that is 90
  // characters, so 200 characters take 3 lines. The floor of 8 keeps narrow widths from giving
  // absurd counts, and empty text still takes one line.
  const qreal perLine = std::max<qreal>(8, width / font.character * 0.9);
  return std::max(1, qCeil(qreal(chars) / perLine));
}

// The characters a line of markup shows: link targets and emphasis marks are not drawn, a
// marker becomes a chip or a few words.
qsizetype shown(QStringView line) {
  qsizetype count = line.size();
  // Drops everything from "](" to the closing bracket. "[ab](xyz)" has 9 characters and loses 6;
  // the 3 left are the label and its opening bracket, which stays counted.
  for (qsizetype at = line.indexOf(u"]("); at >= 0; at = line.indexOf(u"](", at + 2)) {
    const qsizetype close = line.indexOf(QLatin1Char(')'), at);
    if (close < 0) break;
    count -= close - at + 1;
  }
  // Replaces the marker's source length by a chip's: a span of 40 characters counts as 14, and one
  // of 10 adds 4.
  for (const AskMarkup::MarkerSpan& span : AskMarkup::markerSpans(line)) count -= span.end - span.start - kChipChars;
  count -= line.count(u"**") * 2 + line.count(QLatin1Char('`'));
  return std::max<qsizetype>(1, count);
}

// The limit is applied before narrowing to int, so a huge list cannot overflow.
int rowsOf(qsizetype items, int limit) { return int(std::min<qsizetype>(items, limit)); }

// Width plays no part, as these views are counted in rows of fixed height. Three processes within
// the row limit give 27 + 3 * 28 = 111; the top views count their full number of rows whatever the
// marker holds.
int markerHeight(const AskMarker& marker) {
  switch (marker.kind) {
    case AskMarker::Kind::pid:
    case AskMarker::Kind::port:
      return kEntityCard;
    case AskMarker::Kind::processes:
      return kLiveHeader + kLiveRow * rowsOf(marker.pids.size(), AskProcessesTable::kRowLimit);
    case AskMarker::Kind::ports:
      return kLiveHeader + kLiveRow * rowsOf(marker.ports.size(), AskPortsTable::kRowLimit);
    case AskMarker::Kind::topCPU:
    case AskMarker::Kind::topMemory:
      return kTopHeader + kLiveRow * AskTopProcessesView::kLimit;
    case AskMarker::Kind::portStates:
      return kPortStates;
  }
  return 0;
}

// Good for one text: the totals and sets are not reset between reads. Lines add to the pending
// paragraph, list or table height, and the end functions turn what is pending into blocks.
class Reader {
 public:
  explicit Reader(int width) : m_width(std::max(120, width)) {}

  int read(QStringView text) {
    const Metrics& m = metrics();
    countNamed(text);
    bool fence = false;
    int codeLines = 0;
    bool codeWide = false;
    qsizetype tableColumns = 0;
    for (QStringView line : text.split(QLatin1Char('\n'))) {
      const QStringView trimmed = AskMarkup::trim(line);
      if (trimmed.startsWith(u"```")) {
        endBlock();
        // Code does not wrap, so its height is the line count alone, plus one scroll bar if some
        // line was too wide. A closed fence with nothing in it still costs its padding.
        if (fence) block(codeLines * m.code.line + kCodePadding + (codeWide ? kCodeBar : 0));
        fence = !fence;
        codeLines = 0;
        codeWide = false;
        continue;
      }
      if (fence) {
        ++codeLines;
        // Uses the untrimmed line, because indentation takes up width in code.
        codeWide = codeWide || line.size() * m.code.character > m_width - kCodePadding;
        continue;
      }
      // Zero columns means no table is open, so the next line starting with a bar is read as a
      // header.
      if (!trimmed.startsWith(QLatin1Char('|'))) tableColumns = 0;
      if (trimmed.isEmpty()) {
        endBlock();
        continue;
      }
      if (trimmed.startsWith(u"[[") && trimmed.endsWith(u"]]")) {
        if (const auto markers = AskMarkup::standaloneMarkers(trimmed.toString())) {
          endBlock();
          for (const AskMarker& marker : *markers) {
            if (marker.chipText() || m_seen.contains(marker)) continue;
            // A marker repeated on a line of its own adds nothing and does not use up one of the
            // live places.
            m_seen.insert(marker);
            if (m_live++ < AskAnswerParts::kLiveMarkers) {
              block(markerHeight(marker));
            } else {
              // Past the cap, its processes or ports are a paragraph of chips.
              const qsizetype chips = std::max<qsizetype>(1, marker.pids.size() + marker.ports.size());
              // One character more per chip for the space between: ten chips count as 150
              // characters.
              block(wrapped(chips * (kChipChars + 1), m.prose, m_width) * m.prose.line);
            }
          }
          continue;
        }
      }
      if (trimmed.startsWith(QLatin1Char('|'))) {
        // The separator adds no row; the rule it stands for is the 1 pixel the table starts with.
        if (AskMarkup::isSeparator(trimmed.toString())) continue;
        const bool header = tableColumns == 0;
        if (header) {
          endBlock();
          // Columns lie between bars: "| a | b |" has three bars and two columns.
          tableColumns = std::max<qsizetype>(1, trimmed.count(QLatin1Char('|')) - 1);
          m_table = 1;  // the rule under the header
        }
        const Font& font = header ? m.header : m.cell;
        // Columns are taken as equally wide: at 700 pixels, three columns get (700 - 28 - 24) / 3
        // = 216 each.
        const int cell = std::max(24, int((m_width - kTableSides - kCellGap * (tableColumns - 1)) / tableColumns));
        // The tallest cell sets the row's height. The empty pieces outside the outer bars count as
        // one line and so change nothing.
        int lines = 1;
        for (QStringView piece : trimmed.split(QLatin1Char('|')))
          lines = std::max(lines, wrapped(shown(AskMarkup::trim(piece)), font, cell));
        m_table += lines * font.line + (header ? kHeaderPadding : kCellPadding);
        continue;
      }
      if (trimmed.startsWith(QLatin1Char('#'))) {
        endBlock();
        block(wrapped(shown(trimmed), m.heading, m_width) * m.heading.line);
        continue;
      }
      if (AskMarkup::mayBeListItem(trimmed) && AskMarkup::listPattern().match(trimmed).hasMatch()) {
        endParagraph();
        // Items join one list block, with the small gap between them: three one-line items at 22
        // pixels give 22 + 6 + 22 + 6 + 22 = 78.
        m_list += (m_list > 0 ? kListGap : 0) + wrapped(shown(trimmed), m.prose, m_width - kListIndent) * m.prose.line;
        continue;
      }
      // Two leading spaces after an item continue it, so its lines are added without a gap.
      // Without an open list the line is ordinary prose.
      if (m_list > 0 && line.startsWith(u"  ")) {
        m_list += wrapped(shown(trimmed), m.prose, m_width - kListIndent) * m.prose.line;
        continue;
      }
      endList();
      // Each source line wraps by itself, so a line break inside a paragraph costs a new line.
      m_paragraph += wrapped(shown(trimmed), m.prose, m_width) * m.prose.line;
    }
    endBlock();
    // A fence never closed is code to the end.
    if (fence && codeLines > 0) block(codeLines * m.code.line + kCodePadding + (codeWide ? kCodeBar : 0));
    // One pid (or port) named gets its card; several become chips and one table of them.
    if (m_pids.size() == 1 || m_ports.size() == 1) block(kEntityCard);
    // Pids and ports are judged apart: one pid and three ports give a card followed by a ports
    // table.
    if (m_pids.size() > 1) block(kLiveHeader + kLiveRow * rowsOf(m_pids.size(), AskProcessesTable::kRowLimit));
    if (m_ports.size() > 1) block(kLiveHeader + kLiveRow * rowsOf(m_ports.size(), AskPortsTable::kRowLimit));
    return m_height;
  }

 private:
  void block(int height) {
    // Gaps go between blocks, with none above the first: three blocks of 18 come to 78.
    if (m_blocks++ > 0) m_height += kBlockGap;
    m_height += height;
  }
  void endParagraph() {
    if (m_paragraph > 0) block(m_paragraph);
    m_paragraph = 0;
  }
  void endList() {
    if (m_list > 0) block(m_list);
    m_list = 0;
  }
  // The order of these does not affect the total, since every block gets the same gap.
  void endBlock() {
    endParagraph();
    endList();
    if (m_table > 0) block(m_table);
    m_table = 0;
  }
  // The pids and ports named one at a time (code is not told apart: an estimate).
  void countNamed(QStringView all) {
    // An opening without a close ends the scan, as no later one could be closed either. The sets
    // keep a pid or port named twice from counting as several.
    for (qsizetype at = all.indexOf(u"[["); at >= 0; at = all.indexOf(u"[[", at + 2)) {
      const qsizetype close = all.indexOf(u"]]", at);
      if (close < 0) break;
      const std::optional<AskMarker> marker = AskMarker::parse(all.mid(at + 2, close - at - 2));
      if (marker && marker->kind == AskMarker::Kind::pid) m_pids.insert(marker->pids.first());
      if (marker && marker->kind == AskMarker::Kind::port) m_ports.insert(marker->ports.first());
    }
  }

  int m_width;
  int m_height = 0;
  int m_blocks = 0;
  // Pending heights of the open paragraph, list and table; 0 means there is none to turn into a
  // block.
  int m_paragraph = 0;
  int m_list = 0;
  int m_table = 0;
  QSet<qint32> m_pids;
  QSet<quint16> m_ports;
  QSet<AskMarker> m_seen;
  int m_live = 0;  // markers drawn live so far
};

}  // namespace

int AskRowEstimate::answer(const QString& text, int width) {
  if (text.size() <= kReadChars) return Reader(width).read(text);
  // Megabytes are read up to a line break near kReadChars, and the rest taken to be like what was
  // read: an estimate need not cost what reading the whole answer does.
  qsizetype cut = text.lastIndexOf(QLatin1Char('\n'), kReadChars);
  // No line break, or one only in the first half, would leave too small a sample, so the cut then
  // falls mid-line.
  if (cut < kReadChars / 2) cut = kReadChars;
  const qreal read = Reader(width).read(QStringView(text).left(cut));
  // Scales by length: a text four times as long as the part read gets four times its height.
  // Working in qreal and capping before the cast keeps it within int.
  return int(std::min<qreal>(read * text.size() / cut, QWIDGETSIZE_MAX));
}

int AskRowEstimate::failure(const QString& text, int width) {
  const Font& font = metrics().failure;
  int lines = 0;
  for (QStringView line : QStringView(text).split(QLatin1Char('\n')))
    lines += wrapped(line.size(), font, std::max(60, width - kFailureSides));
  return lines * font.line + kFailurePadding;
}

int AskRowEstimate::question(const QString& text, int width) {
  const Font& font = metrics().question;
  // A question that does not fit on one line wraps at the bubble's least width.
  const int room = std::max(60, width - kLeadingRoom - kPillSides);
  qsizetype longest = 0;
  for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) longest = std::max(longest, line.size());
  // The longest line decides for the whole bubble. At width 700 the room is 554, so with 7-pixel
  // characters 60 of them (420) keep the full room, while 100 (700) make every line wrap at the
  // smaller width.
  const int wraps = longest * font.character > room ? std::min(room, AskTranscript::kPillMinWidth) : room;
  int lines = 0;
  for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) lines += wrapped(line.size(), font, wraps);
  return lines * font.line + kPillPadding;
}

namespace {

qsizetype characters(const AskSheet& sheet, qsizetype paragraph) {
  const auto [first, end] = sheet.runsOf(paragraph);
  qsizetype count = 0;
  for (qsizetype r = first; r < end; ++r) count += sheet.text.runs[r].text.size();
  return std::max<qsizetype>(1, count);
}

int sheetHeight(const AskSheet& sheet, int width) {
  const Metrics& m = metrics();
  int height = 0;
  for (qsizetype p = 0; p < sheet.paragraphs.size(); ++p) {
    const AskSheet::Paragraph& paragraph = sheet.paragraphs[p];
    const bool heading = paragraph.kind == AskSheet::Paragraph::Kind::heading;
    const bool item = paragraph.kind == AskSheet::Paragraph::Kind::item;
    const Font& font = heading ? m.heading : m.prose;
    // Spacing comes from the paragraphs' own gaps, not kBlockGap, since a sheet is a single block.
    // Items lose the width of their mark.
    height += paragraph.gapAbove + wrapped(characters(sheet, p), font, item ? width - kListIndent : width) * font.line;
  }
  return height;
}

int tableHeight(const AskSheet& cells, int width) {
  const Metrics& m = metrics();
  const int columns = std::max(1, cells.columns);
  const int cell = std::max(24, (width - kTableSides - kCellGap * (columns - 1)) / columns);
  int height = 1;  // the rule under the header
  for (qsizetype first = 0; first < cells.paragraphs.size(); first += columns) {
    // Counted in rows of the whole table, so a slice that starts further down has no header and
    // its first row is measured as cells.
    const bool header = cells.firstRow + first / columns == 0;
    const Font& font = header ? m.header : m.cell;
    int lines = 1;
    for (qsizetype p = first; p < std::min<qsizetype>(first + columns, cells.paragraphs.size()); ++p)
      lines = std::max(lines, wrapped(characters(cells, p), font, cell));
    height += lines * font.line + (header ? kHeaderPadding : kCellPadding);
  }
  // Taken as one line, however long; AskSheet::rows hands the footnote on with the last row only.
  if (!cells.footnote.isEmpty()) height += m.cell.line + kCellPadding;
  return height;
}

}  // namespace

int AskRowEstimate::part(const AskAnswerPart& part, int width) {
  const Metrics& m = metrics();
  // The same floor as Reader's, so both ways of estimating agree on very narrow columns.
  width = std::max(120, width);
  switch (part.kind) {
    case AskAnswerPart::Kind::prose: return sheetHeight(part.sheet, width);
    case AskAnswerPart::Kind::table: return tableHeight(part.sheet, width);
    case AskAnswerPart::Kind::code: {
      qsizetype lines = 0;
      qsizetype longest = 0;
      for (QStringView line : QStringView(part.code).split(QLatin1Char('\n'))) {
        ++lines;
        longest = std::max(longest, line.size());
      }
      const bool wide = longest * m.code.character > width - kCodePadding;
      // Summed as qsizetype and capped before the cast, so code with a vast number of lines still
      // gives a valid widget height.
      return int(std::min<qsizetype>(lines * m.code.line + kCodePadding + (wide ? kCodeBar : 0), QWIDGETSIZE_MAX));
    }
    case AskAnswerPart::Kind::marker: return markerHeight(part.marker);
  }
  return 0;
}

int AskRowEstimate::row(const ChatMessage& message, int width) {
  switch (message.role) {
    case ChatMessage::Role::user:
      return question(message.text, width);
    case ChatMessage::Role::failure:
      return failure(message.text, width) + kBlockGap + kMetaRow;
    case ChatMessage::Role::assistant:
      break;
  }
  // Answers and failures carry the row under them, 12 + 19 = 31 pixels more; questions do not.
  return answer(message.text, width) + kBlockGap + kMetaRow;
}
