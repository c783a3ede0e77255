#include "views/processes/ProcessTableItem.h"

#include <charconv>

QString ProcessTableItem::id() const {
  if (kind == Kind::header) return QLatin1Char('g') + (group ? group->key : QString());
  // Made for every line on every refresh: one allocation, not a number and then a join.
  char text[16] = {'p'};
  const auto end = std::to_chars(text + 1, text + sizeof text, entry.pid).ptr;
  return QString::fromLatin1(text, end - text);
}
