/*
 * Gives each drawn line a prefixed or entry-based id, by which the model diffs old lines against
 * new.
 */
#include "views/ports/PortsTableItem.h"

QString PortsTableLine::id() const {
  switch (kind) {
    case Kind::port: return entry.id();
    case Kind::header: return QStringLiteral("group:") + group->key;
    case Kind::section: return QStringLiteral("section:") + text;
    case Kind::note: return QStringLiteral("note:");
  }
  return {};
}
