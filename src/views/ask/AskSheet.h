#pragma once

#include <QList>
#include <QString>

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
  qsizetype characters() const {
    qsizetype n = 0;
    for (const InlineRun& run : text.runs) n += run.text.size();
    return n;
  }
};
