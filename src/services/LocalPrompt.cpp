#include "services/LocalPrompt.h"

#include <QStringList>

#include <vector>

#include "models/UserCharacters.h"

namespace LocalPrompt {

namespace {

struct Block {
  QStringList lines;
  qsizetype size = 0;
  int cuts = 0;
};

bool isCuttable(const QStringList& lines, qsizetype index) {
  return index >= 2 && !lines[index].startsWith(QLatin1Char('('));
}

qsizetype lastCuttable(const Block& block) {
  for (qsizetype i = block.lines.size() - 1; i >= 2; --i)
    if (isCuttable(block.lines, i)) return i;
  return -1;
}

}  // namespace

int budget(int contextTokens) {
  const long long d = 5LL * (static_cast<long long>(contextTokens) - 1250);
  return d < 2000 ? 1000 : int(d / 2);
}

Fitted fit(const QString& snapshot, qsizetype limit) {
  if (UserCharacters::count(snapshot) <= limit) return {snapshot, false};

  std::vector<Block> blocks;
  qsizetype total = 0;
  for (const QString& text : snapshot.split(QStringLiteral("\n\n"))) {
    Block block;
    block.lines = text.split(QLatin1Char('\n'));
    for (const QString& line : block.lines) block.size += UserCharacters::count(line) + 1;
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
    const qsizetype removed = UserCharacters::count(block.lines[index]) + 1;
    block.lines.removeAt(index);
    block.size -= removed;
    total -= removed;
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
  if (UserCharacters::count(result) > limit) {
    const qsizetype keep = limit - 60 > 0 ? limit - 60 : 0;
    result = UserCharacters::prefix(result, keep) + QStringLiteral("\n(snapshot cut off here to fit the on-device model)");
  }
  return {result, true};
}

}  // namespace LocalPrompt
