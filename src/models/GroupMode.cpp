/*
 * Maps group modes to their menu words and back through one table, whose row order is also the
 * menu order.
 */
#include "models/GroupMode.h"

#include <array>

namespace {
struct ModeName {
  GroupMode mode;
  const char* raw;
};
constexpr std::array<ModeName, 3> kModeNames{{
    {GroupMode::none, "None"},
    {GroupMode::app, "By App"},
    {GroupMode::ancestor, "By Ancestor"},
}};
}  // namespace

QString toRaw(GroupMode mode) {
  for (const auto& entry : kModeNames)
    if (entry.mode == mode) return QString::fromLatin1(entry.raw);
  // A value with no row falls back to the first one, "None".
  return QString::fromLatin1(kModeNames[0].raw);
}

template <>
std::optional<GroupMode> fromRaw<GroupMode, QString>(const QString& raw) {
  // Exact match: "By App" gives app, "by app" gives nullopt.
  for (const auto& entry : kModeNames)
    if (raw == QLatin1String(entry.raw)) return entry.mode;
  return std::nullopt;
}

QList<GroupMode> allGroupModes() {
  QList<GroupMode> modes;
  for (const auto& entry : kModeNames) modes.append(entry.mode);
  return modes;
}
