#include "models/MenuBarLabel.h"

#include <cmath>

QString toRaw(MenuBarLabelStyle style) {
  switch (style) {
    case MenuBarLabelStyle::cpu: return QStringLiteral("cpu");
    case MenuBarLabelStyle::memory: return QStringLiteral("memory");
    case MenuBarLabelStyle::findings: return QStringLiteral("findings");
    case MenuBarLabelStyle::iconOnly: return QStringLiteral("iconOnly");
  }
  return QStringLiteral("cpu");
}

template <>
std::optional<MenuBarLabelStyle> fromRaw<MenuBarLabelStyle, QString>(const QString& raw) {
  for (auto style : {MenuBarLabelStyle::cpu, MenuBarLabelStyle::memory, MenuBarLabelStyle::findings,
                     MenuBarLabelStyle::iconOnly})
    if (toRaw(style) == raw) return style;
  return std::nullopt;
}

int MenuBarLabelState::percent(double value) {
  if (!std::isfinite(value) || value <= 0) return 0;
  if (value > 100) return 100;
  return static_cast<int>(std::round(value));
}
