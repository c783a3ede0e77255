/*
 * Builds the request for the on-device model within a budget counted in user-perceived characters.
 * compose shares the budget out: the question and the earlier turns take their parts first, and
 * fit cuts the snapshot to what is left. fit relies on the snapshot's layout, blocks parted by a
 * blank line with a title and column header on top, and removes single rows before it cuts the
 * text off.
 */
#include "services/LocalPrompt.h"

#include <QStringList>

#include <vector>

#include "models/ChatMessage.h"
#include "models/Graphemes.h"
#include "models/Transcript.h"
#include "services/AskCommand.h"

namespace LocalPrompt {

namespace {

struct Block {
  QStringList lines;
  qsizetype size = 0;
  int cuts = 0;
};

// The first two lines of a block, its title and column header, stay, and so do lines that open
// with a bracket, which are notes about the rows.
bool isCuttable(const QStringList& lines, qsizetype index) {
  return index >= 2 && !lines[index].startsWith(QLatin1Char('('));
}

qsizetype lastCuttable(const Block& block) {
  for (qsizetype i = block.lines.size() - 1; i >= 2; --i)
    if (isCuttable(block.lines, i)) return i;
  return -1;
}

}  // namespace

namespace {
const QString kShortenedNote = QStringLiteral(
    "NOTE: This request was shortened to fit the on-device model. Rows marked as cut, and older turns of the "
    "conversation, are not included. If the answer could be in what was cut, say so.");
}  // namespace

// A context of 4096 tokens gives 5 * 2846 / 2 = 7115 characters; 1650 tokens or fewer give the
// floor of 1000.
int budget(int contextTokens) {
  const long long d = 5LL * (static_cast<long long>(contextTokens) - 1250);
  return d < 2000 ? 1000 : int(d / 2);
}

Composed compose(const QString& snapshot, const QList<ChatMessage>& history, const QString& question,
                 int contextTokens) {
  const int b = budget(contextTokens);
  const QString cutQuestion = Graphemes::left(question, b / 4);

  QList<ChatMessage> kept = Transcript::trimmed(history, 6, b / 5);
  qsizetype keptLength = 0;
  for (const ChatMessage& turn : kept) keptLength += Graphemes::count(turn.text);
  // If the trimmed turns still exceed their fifth, all of them are dropped.
  if (keptLength > b / 5) kept.clear();

  const qsizetype turnsCost = kept.isEmpty() ? 0 : Graphemes::count(Transcript::render(kept)) + 40;
  const qsizetype noteCost = Graphemes::count(kShortenedNote) + 40;
  const qsizetype limit = b - Graphemes::count(cutQuestion) - turnsCost - noteCost;

  const Fitted fitted = fit(snapshot, limit);
  const QString text = AskCommand::compose(fitted.text, kept, cutQuestion);
  if (fitted.cut || kept.size() < history.size()) return {kShortenedNote + QStringLiteral("\n\n") + text, true};
  return {text, false};
}

Fitted fit(const QString& snapshot, qsizetype limit) {
  if (Graphemes::count(snapshot) <= limit) return {snapshot, false};

  std::vector<Block> blocks;
  qsizetype total = 0;
  for (const QString& text : snapshot.split(QStringLiteral("\n\n"))) {
    Block block;
    block.lines = text.split(QLatin1Char('\n'));
    // Each line counts with its line break, and the block with one more for the blank line after
    // it: "ab" and "cd" make 3 + 3 + 1 = 7.
    for (const QString& line : block.lines) block.size += Graphemes::count(line) + 1;
    block.size += 1;
    total += block.size;
    blocks.push_back(std::move(block));
  }

  while (total > limit) {
    std::size_t chosen = blocks.size();
    for (std::size_t i = 0; i < blocks.size(); ++i)
      if (lastCuttable(blocks[i]) >= 0 && (chosen == blocks.size() || blocks[i].size > blocks[chosen].size))
        chosen = i;
    if (chosen == blocks.size()) break;
    Block& block = blocks[chosen];
    const qsizetype index = lastCuttable(block);
    const qsizetype removed = Graphemes::count(block.lines[index]) + 1;
    block.lines.removeAt(index);
    block.size -= removed;
    total -= removed;
    // The first cut also adds a line telling the number of rows cut; 64 covers its 43 fixed
    // characters, the digits and the line break.
    if (block.cuts == 0) {
      block.size += 64;
      total += 64;
    }
    ++block.cuts;
  }

  QStringList texts;
  for (Block& block : blocks) {
    if (block.cuts > 0)
      block.lines << QStringLiteral("(%1 more rows cut to fit the on-device model)").arg(block.cuts);
    texts << block.lines.join(QLatin1Char('\n'));
  }
  QString result = texts.join(QStringLiteral("\n\n"));
  if (Graphemes::count(result) > limit) {
    // Sixty characters leave room for the closing line; a limit of 60 or less keeps that line
    // alone.
    const qsizetype keep = limit - 60 > 0 ? limit - 60 : 0;
    result = Graphemes::left(result, keep) + QStringLiteral("\n(snapshot cut off here to fit the on-device model)");
  }
  return {result, true};
}

}  // namespace LocalPrompt
