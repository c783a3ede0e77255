#pragma once

#include <QList>
#include <QString>
#include <algorithm>

#include "models/InlineMarkdown.h"

// Prose laid into one document: paragraphs, headings and list items in order, or the cells of a
// table row by row. Each paragraph takes the runs from its first run up to the next one's.
struct AskSheet {
  struct Paragraph {
    enum class Kind { text, heading, item, headerCell, cell };
    Kind kind = Kind::text;
    qsizetype firstRun = 0;
    int gapAbove = 0;  // pixels above it, within the sheet
    QString mark;      // a list item's mark ("1.", "•")
  };

  InlineText text;
  QList<Paragraph> paragraphs;
  int columns = 0;     // a table of this many columns when above 0
  int firstRow = 0;    // a table's slice: the table's row it starts at (0 is the header)
  QString footnote;    // a line under a table, when rows were left out

  // Runs of paragraph `index`: [first, end).
  std::pair<qsizetype, qsizetype> runsOf(qsizetype index) const {
    const qsizetype end = index + 1 < paragraphs.size() ? paragraphs[index + 1].firstRun : text.runs.size();
    return {paragraphs[index].firstRun, end};
  }
  void add(Paragraph::Kind kind, const InlineText& runs, int gapAbove = 0, const QString& mark = {}) {
    paragraphs.append(Paragraph{kind, text.runs.size(), gapAbove, mark});
    text.runs.append(runs.runs);
  }
  // A table's rows [first, end) as a slice of their own; the footnote goes with the last row.
  AskSheet rows(int first, int end) const {
    AskSheet out;
    out.columns = columns;
    out.firstRow = firstRow + first;
    const qsizetype from = qsizetype(first) * columns;
    const qsizetype to = std::min(qsizetype(end) * columns, paragraphs.size());
    if (from >= to) return out;
    const qsizetype runFrom = paragraphs[from].firstRun;
    const qsizetype runTo = to < paragraphs.size() ? paragraphs[to].firstRun : text.runs.size();
    out.text.runs = text.runs.mid(runFrom, runTo - runFrom);
    out.paragraphs = paragraphs.mid(from, to - from);
    for (Paragraph& p : out.paragraphs) p.firstRun -= runFrom;
    if (to == paragraphs.size()) out.footnote = footnote;
    return out;
  }
  qsizetype characters() const {
    qsizetype n = 0;
    for (const InlineRun& run : text.runs) n += run.text.size();
    return n;
  }
};
