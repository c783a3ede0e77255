#pragma once

#include <QString>

#include "models/ChatMessage.h"

struct AskAnswerPart;

// The height a transcript row will take at a column width, read from its text alone (lines,
// their lengths, code fences, tables, markers) with font metrics: no text layout, no parsing
// into blocks. It stands in for a row that is not built yet, so it should be close but need not
// be exact. GUI thread only.
namespace AskRowEstimate {

// An answer longer than this is estimated from its first kReadChars characters.
inline constexpr qsizetype kReadChars = 256 * 1024;

int row(const ChatMessage& message, int width);
// An answer's markup drawn by the answer view, without the row under it.
int answer(const QString& text, int width);
int failure(const QString& text, int width);
int question(const QString& text, int width);
// One part of an answer as its view draws it (a sheet of prose, a table, a code block, a marker),
// read from the part's text alone.
int part(const AskAnswerPart& part, int width);

}  // namespace AskRowEstimate
