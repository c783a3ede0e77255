#include "views/processes/ProcessTableItem.h"

QString ProcessTableItem::id() const {
  if (kind == Kind::header) return QLatin1Char('g') + (group ? group->key : QString());
  return QLatin1Char('p') + QString::number(entry.pid);
}
