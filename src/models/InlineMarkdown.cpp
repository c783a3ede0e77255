#include "models/InlineMarkdown.h"

QString InlineText::plain() const {
  QString text;
  for (const InlineRun& run : runs) text += run.text;
  return text;
}

InlineText InlineText::plainText(const QString& text) {
  InlineText result;
  if (!text.isEmpty()) {
    InlineRun run;
    run.text = text;
    result.runs.append(run);
  }
  return result;
}

namespace InlineMarkdown {

std::optional<InlineText> read(const QString& text) { return InlineText::plainText(text); }

}  // namespace InlineMarkdown
