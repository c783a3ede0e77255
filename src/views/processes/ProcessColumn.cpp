/*
 * Defines the process table's columns and works out their widths, either at their nominal size or
 * fitted to a given table width. Sections touch each other, so each one carries its cell plus the
 * gap or inset beside it, and cellRect() takes that share off again to find the content. The same
 * split is written out in sectionWidth(), cellRect() and fittedSections(), so a change to one must
 * be made in all three.
 */
#include "views/processes/ProcessColumn.h"

#include <QFontMetricsF>
#include <cmath>

#include "views/kit/ColumnFit.h"
#include "views/kit/Symbols.h"

// Built once, on the first call. The position in the list is the column number used by the other
// methods: the first column carries the left inset, and the one without a width must stay last
// because it carries the right inset.
const QList<ProcessColumn>& ProcessColumn::all() {
  static const QList<ProcessColumn> columns = {
      {QStringLiteral("name"), QStringLiteral("Name"), 230, false, ProcessSortKey::name, SortOrder::forward},
      {QStringLiteral("pid"), QStringLiteral("PID"), 66, false, ProcessSortKey::pid, SortOrder::forward},
      {QStringLiteral("user"), QStringLiteral("User"), 120, false, ProcessSortKey::user, SortOrder::forward},
      {QStringLiteral("cpu"), QStringLiteral("CPU %"), 64, true, ProcessSortKey::cpu, SortOrder::reverse},
      {QStringLiteral("memory"), QStringLiteral("Memory"), 84, true, ProcessSortKey::rss, SortOrder::reverse},
      {QStringLiteral("uptime"), QStringLiteral("Uptime"), 78, true, ProcessSortKey::startTime, SortOrder::reverse},
      {QStringLiteral("ports"), QStringLiteral("Ports"), 96, false, ProcessSortKey::ports, SortOrder::reverse},
      {QStringLiteral("signature"), QStringLiteral("Package"), std::nullopt, false, ProcessSortKey::signature,
       SortOrder::forward},
  };
  return columns;
}

int ProcessColumn::tableMinWidth() {
  int sum = 0;
  for (const ProcessColumn& column : all()) sum += column.width.value_or(kFlexibleMin);
  // Cells 838, seven gaps of 12 and two insets of 14 make 950.
  return sum + kGap * (int(all().size()) - 1) + 2 * kInset;
}

int ProcessColumn::sectionWidth(int column) {
  const ProcessColumn& c = all().at(column);
  if (!c.width) return kFlexibleMin + kInset;
  // Name takes 14 + 230 + 12 = 256, PID 66 + 12 = 78.
  return (column == 0 ? kInset : 0) + *c.width + kGap;
}

int ProcessColumn::fixedSectionsWidth() {
  int sum = 0;
  for (int i = 0; i < all().size(); ++i)
    if (all().at(i).width) sum += sectionWidth(i);
  return sum;
}

QRectF ProcessColumn::cellRect(int column, const QRectF& section) {
  const ProcessColumn& c = all().at(column);
  const qreal left = section.left() + (column == 0 ? kInset : 0);
  // Reverses sectionWidth(): a Name section of 256 leaves a cell of 230. A section of width 0
  // would go negative here, hence the floor of 0 below.
  const qreal width = section.width() - (column == 0 ? kInset : 0) - (c.width ? kGap : kInset);
  return {left, section.top(), std::max<qreal>(0, width), section.height()};
}

QList<int> ProcessColumn::fittedSections(int width, const QFontMetricsF& header, const QFontMetricsF& text) {
  // The header keeps room for the sort mark beside each title, so sorting never cuts one.
  const qreal markRoom = Symbols::boxSize(8) + 4;
  const auto titleNeed = [&](const ProcessColumn& c) { return int(std::ceil(header.horizontalAdvance(c.title) + markRoom)); };
  // The name keeps its icon, a group's chevron and a few letters; a user name a few letters.
  const int letters = int(std::ceil(text.averageCharWidth()));
  QList<ColumnFit::Column> fit;
  for (const ProcessColumn& c : all()) {
    ColumnFit::Column f;
    // A column asks for its nominal width, or more if its title and the sort mark need it.
    f.wanted = std::max(c.width.value_or(kFlexibleMin), titleNeed(c));
    // Right-aligned figures and the PID may not shrink at all; the others may shrink to their
    // title.
    f.least = c.trailing || c.keyPath == ProcessSortKey::pid ? f.wanted : titleNeed(c);
    f.flexible = !c.width;
    switch (c.keyPath) {
      case ProcessSortKey::name:
        // With an average letter 7 wide, the name keeps at least 60 + 56 = 116.
        f.least = std::max(f.least, 60 + 8 * letters);
        f.yieldRank = 0;
        break;
      case ProcessSortKey::signature:
        f.yieldRank = 1;
        f.dropRank = 0;
        break;
      case ProcessSortKey::ports:
        f.yieldRank = 2;
        f.dropRank = 1;
        break;
      case ProcessSortKey::user:
        f.least = std::max(f.least, 5 * letters);
        f.yieldRank = 3;
        f.dropRank = 2;
        break;
      default:
        break;
    }
    fit.append(f);
  }
  // The insets come off first, since the fit deals only with cells and the gaps between them.
  const QList<int> cells = ColumnFit::widths(fit, width - 2 * kInset, kGap);
  QList<int> sections;
  for (int i = 0; i < cells.size(); ++i) {
    // A column left out gets no gap or inset either, so its section vanishes entirely.
    if (cells[i] == 0) {
      sections.append(0);
      continue;
    }
    sections.append((i == 0 ? kInset : 0) + cells[i] + (all().at(i).width ? kGap : kInset));
  }
  return sections;
}
