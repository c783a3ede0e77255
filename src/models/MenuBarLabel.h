#pragma once

#include <QString>
#include <optional>

#include "models/RawValue.h"

enum class MenuBarLabelStyle { cpu, memory, findings, iconOnly };
QString toRaw(MenuBarLabelStyle style);
template <>
std::optional<MenuBarLabelStyle> fromRaw<MenuBarLabelStyle, QString>(const QString& raw);

// What the tray label shows now.
struct MenuBarLabelState {
  enum class Kind { cpu, memory, findings, critical, iconOnly };
  Kind kind = Kind::iconOnly;
  int value = 0;       // percent for cpu/memory, count for findings/critical
  bool alert = false;  // findings only: an unmuted critical finding exists

  static MenuBarLabelState cpuPercent(int percent) { return {Kind::cpu, percent, false}; }
  static MenuBarLabelState memoryPercent(int percent) { return {Kind::memory, percent, false}; }
  static MenuBarLabelState findingsCount(int count, bool alert) { return {Kind::findings, count, alert}; }
  static MenuBarLabelState criticalCount(int count) { return {Kind::critical, count, false}; }
  static MenuBarLabelState icon() { return {}; }

  // 0…100, halves away from zero; not finite gives 0.
  static int percent(double value);

  bool operator==(const MenuBarLabelState&) const = default;
};
