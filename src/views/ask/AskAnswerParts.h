#pragma once

#include <QList>
#include <QString>
#include <atomic>

#include "models/AskBlock.h"
#include "views/ask/AskSheet.h"
#include "views/ask/AskTableView.h"

// One view of an answer, read and cut to size but not yet made: a sheet of prose, a table's
// shown cells, a code block or a live marker. Plain data, so that it can be made on any thread.
struct AskAnswerPart {
  enum class Kind { prose, code, table, marker };
  Kind kind = Kind::prose;
  AskSheet sheet;             // prose, or the table's cells
  AskTableView::Shape shape;  // table
  QString code;
  AskMarker marker;
};

// An answer read into the parts it is drawn as (and how many blocks it had): everything of an answer that does not
// depend on the widgets, the store or the width. Consecutive paragraphs, headings and lists share
// sheets of at most kSheetChars characters; only the first kLiveMarkers markers are live, later
// ones are chips.
struct AskAnswerParts {
  static constexpr qsizetype kSheetChars = 8000;
  static constexpr qsizetype kParagraphCost = 32;  // a paragraph counts as this many characters
  static constexpr int kLiveMarkers = 12;
  // A paragraph longer than this is read in pieces cut near each multiple.
  static constexpr qsizetype kReadChars = 16000;

  qsizetype blockCount = 0;
  QList<AskAnswerPart> parts;

  // Reads `text` whole; gives up early (returning what it has) once `cancelled` is set.
  static AskAnswerParts read(const QString& text, const std::atomic_bool* cancelled = nullptr);
  static AskAnswerParts of(QList<AskBlock> blocks, const std::atomic_bool* cancelled = nullptr);
};
