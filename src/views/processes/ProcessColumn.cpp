#include "views/processes/ProcessColumn.h"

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
  return sum + kGap * (int(all().size()) - 1) + 2 * kInset;
}

int ProcessColumn::sectionWidth(int column) {
  const ProcessColumn& c = all().at(column);
  if (!c.width) return kFlexibleMin + kInset;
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
  const qreal width = c.width ? *c.width : std::max<qreal>(0, section.width() - kInset);
  return {left, section.top(), width, section.height()};
}
