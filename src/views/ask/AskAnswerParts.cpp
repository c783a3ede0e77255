#include "views/ask/AskAnswerParts.h"

#include "models/AskMarkup.h"
#include "models/Graphemes.h"
#include "services/AskFormat.h"

namespace {

using Kind = AskSheet::Paragraph::Kind;
constexpr qsizetype kSheetChars = AskAnswerParts::kSheetChars;
constexpr qsizetype kReadChars = AskAnswerParts::kReadChars;

// A paragraph of the sheet being filled, and how far it was taken.
struct Pending {
  Kind kind = Kind::text;
  QString source;  // inline Markdown, read when the sheet comes to it
  QString mark;
  int gapAbove = 0;
  std::optional<InlineText> text = std::nullopt;
  qsizetype run = 0;
  qsizetype at = 0;  // characters of `run` already taken
};

class Maker {
 public:
  Maker(QList<AskBlock> blocks, const std::atomic_bool* cancelled) : m_blocks(std::move(blocks)), m_cancelled(cancelled) {}

  QList<AskAnswerPart> make() {
    QList<AskAnswerPart> parts;
    while (m_block < m_blocks.size() || m_pendingAt < m_pending.size()) {
      if (m_cancelled && m_cancelled->load(std::memory_order_relaxed)) break;
      if (m_pendingAt >= m_pending.size() && !isProse(m_blocks.at(m_block))) parts.append(part(take()));
      else parts.append(nextSheet());
    }
    return parts;
  }

 private:
  // The next block; it is let go once read, so that an answer is not held twice (as blocks and as parts).
  AskBlock take() { return std::exchange(m_blocks[m_block++], AskBlock()); }

  bool isProse(const AskBlock& block) const {
    switch (block.kind) {
      case AskBlock::Kind::paragraph:
      case AskBlock::Kind::heading:
      case AskBlock::Kind::list: return true;
      case AskBlock::Kind::marker: return m_liveMarkers >= AskAnswerParts::kLiveMarkers;
      case AskBlock::Kind::code:
      case AskBlock::Kind::table: return false;
    }
    return false;
  }

  AskAnswerPart part(const AskBlock& block) {
    AskAnswerPart out;
    switch (block.kind) {
      case AskBlock::Kind::code:
        out.kind = AskAnswerPart::Kind::code;
        out.code = block.text;
        break;
      case AskBlock::Kind::table:
        out.kind = AskAnswerPart::Kind::table;
        out.shape = AskTableView::shape(block.header, block.rows);
        out.sheet = AskTableView::sheet(block.header, block.rows, AskFormat::inlineMarkdown);
        break;
      case AskBlock::Kind::marker:
        ++m_liveMarkers;
        out.kind = AskAnswerPart::Kind::marker;
        out.marker = block.marker;
        break;
      case AskBlock::Kind::paragraph:
      case AskBlock::Kind::heading:
      case AskBlock::Kind::list: break;
    }
    return out;
  }

  void add(Kind kind, const QString& source, const QString& mark, int gapAbove) {
    if (source.size() <= kReadChars) {
      m_pending.append({kind, source, mark, gapAbove});
      return;
    }
    // Cut before each multiple at the last line break, else the last space after a link's ")",
    // else the last space (at the multiple when there is none), so that words and most markup stay whole.
    const auto cutBefore = [&source](qsizetype from, qsizetype to) {
      const qsizetype floor = from + kReadChars / 2;
      for (const int pass : {0, 1, 2})
        for (qsizetype at = to; at > floor; --at) {
          const QChar c = source.at(at - 1);
          if (pass == 0 ? c == QLatin1Char('\n')
                        : c.isSpace() && (pass == 2 || (at >= 2 && source.at(at - 2) == QLatin1Char(')'))))
            return at;
        }
      return source.at(to - 1).isHighSurrogate() ? to - 1 : to;
    };
    for (qsizetype from = 0; from < source.size();) {
      qsizetype to = std::min(source.size(), from + kReadChars);
      if (to < source.size()) to = cutBefore(from, to);
      // A piece cut at a line break goes on in a paragraph of its own, which is that break.
      const qsizetype end = source.at(to - 1) == QLatin1Char('\n') && to - 1 > from ? to - 1 : to;
      m_pending.append({kind, source.mid(from, end - from), from == 0 ? mark : QString(), from == 0 ? gapAbove : 0});
      from = to;
    }
  }

  void load(const AskBlock& block) {
    m_pending.clear();
    m_pendingAt = 0;
    switch (block.kind) {
      case AskBlock::Kind::paragraph: add(Kind::text, block.text, {}, 12); break;
      case AskBlock::Kind::heading: add(Kind::heading, block.text, {}, 12); break;
      case AskBlock::Kind::list:
        for (qsizetype i = 0; i < block.items.size(); ++i)
          add(Kind::item, block.items[i], block.ordered ? QString::number(i + 1) + QLatin1Char('.') : QStringLiteral("\u2022"),
              i == 0 ? 12 : 6);
        break;
      case AskBlock::Kind::marker: {
        // A marker past the cap: its processes or ports as chips, a widget by its words.
        const AskMarker& marker = block.marker;
        QStringList chips;
        for (const qint32 pid : marker.pids) chips.append(*AskMarker::makePid(pid).chipText());
        for (const quint16 port : marker.ports) chips.append(*AskMarker::makePort(port).chipText());
        if (chips.isEmpty()) {
          m_pending.append({Kind::text, QString(), {}, 12, InlineText::plainText(AskMarkup::exportText(marker))});
        } else {
          add(Kind::text, chips.join(QStringLiteral(" ")), {}, 12);
        }
        break;
      }
      case AskBlock::Kind::code:
      case AskBlock::Kind::table: break;
    }
  }

  AskAnswerPart nextSheet() {
    AskSheet sheet;
    qsizetype chars = 0;
    while (chars < kSheetChars) {
      if (m_pendingAt >= m_pending.size()) {
        if (m_block >= m_blocks.size() || !isProse(m_blocks.at(m_block))) break;
        load(take());
        if (m_pending.isEmpty()) continue;
      }
      Pending& p = m_pending[m_pendingAt];
      if (!p.text) {
        p.text = AskFormat::inlineMarkdown(p.source);
        p.source.clear();
      }
      // The paragraph's runs up to the sheet's room; a long run is cut, a chip never.
      InlineText piece;
      while (p.run < p.text->runs.size() && chars < kSheetChars) {
        const InlineRun& run = p.text->runs.at(p.run);
        const qsizetype left = run.text.size() - p.at;
        InlineRun cut = run;
        if (left <= kSheetChars - chars || (!run.link.isEmpty() && run.text.size() <= 200)) {
          if (p.at > 0) cut.text = run.text.mid(p.at);
          ++p.run;
          p.at = 0;
          chars += left;
        } else {
          qsizetype size = kSheetChars - chars;
          if (run.text.at(p.at + size - 1).isHighSurrogate()) ++size;
          cut.text = run.text.mid(p.at, size);
          p.at += size;
          chars += size;
        }
        // A character carrying thousands of marks is laid out with a few of them.
        if (cut.link.isEmpty()) cut.text = Graphemes::clamped(cut.text);
        piece.runs.append(std::move(cut));
      }
      sheet.add(p.kind, piece, sheet.paragraphs.isEmpty() ? 0 : p.gapAbove, p.mark);
      // A paragraph that goes on in the next sheet goes on without its mark and gap.
      p.mark.clear();
      p.gapAbove = 0;
      // A paragraph costs its layout even when empty.
      chars += AskAnswerParts::kParagraphCost;
      if (p.run >= p.text->runs.size()) {
        p.text.reset();  // read: its runs now live in the sheets
        ++m_pendingAt;
      }
    }
    // Kept as long as the sheet is shown: without the room it grew into.
    sheet.text.runs.squeeze();
    sheet.paragraphs.squeeze();
    AskAnswerPart out;
    out.sheet = std::move(sheet);
    return out;
  }

  QList<AskBlock> m_blocks;
  const std::atomic_bool* m_cancelled;
  qsizetype m_block = 0;  // the next block not begun
  QList<Pending> m_pending;
  qsizetype m_pendingAt = 0;
  int m_liveMarkers = 0;
};

}  // namespace

AskAnswerParts AskAnswerParts::read(const QString& text, const std::atomic_bool* cancelled) {
  return of(AskMarkup::blocks(text), cancelled);
}

AskAnswerParts AskAnswerParts::of(QList<AskBlock> blocks, const std::atomic_bool* cancelled) {
  AskAnswerParts out;
  out.blockCount = blocks.size();
  if (cancelled && cancelled->load()) return out;
  out.parts = Maker(std::move(blocks), cancelled).make();
  return out;
}
