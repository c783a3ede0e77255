#pragma once

#include <QList>
#include <QString>
#include <optional>

// One run of inline-formatted text. `link` is the raw link target (empty: no link).
struct InlineRun {
  QString text;
  bool strong = false;
  bool emphasis = false;
  bool code = false;
  bool strike = false;
  QString link;

  bool operator==(const InlineRun&) const = default;
};

// Text read as inline Markdown: runs in order, adjacent runs with equal attributes merged.
struct InlineText {
  QList<InlineRun> runs;

  // The characters without any attribute.
  QString plain() const;
  // One run without attributes (no run for an empty text).
  static InlineText plainText(const QString& text);

  bool operator==(const InlineText&) const = default;
};

// A reader of inline Markdown only: emphasis, strong emphasis, code spans, strike-through,
// links, autolinks and backslash escapes. Block syntax and HTML stay literal text; line breaks
// stay line breaks.
namespace InlineMarkdown {

// None when the text cannot be read (an unreadable character such as NUL, or too deep nesting).
std::optional<InlineText> read(const QString& text);

}  // namespace InlineMarkdown
