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

  // The state for a label style. cpuLoad is user plus system share in percent; memoryShare is
  // percent of physical memory in use; the counts leave muted findings out.
  static MenuBarLabelState choose(MenuBarLabelStyle style, double cpuLoad, double memoryShare, int unmutedCritical,
                                  int unmutedInFilter);

  bool operator==(const MenuBarLabelState&) const = default;
};

// How a label state is drawn: the symbol, the text beside it, the colour of both and the
// label read out for it. The colour is a role the view maps onto the theme.
struct MenuBarLabelLook {
  enum class Tint { standard, danger, primary };
  QString symbol;
  QString text;  // empty for the icon alone
  Tint tint = Tint::standard;
  QString accessibleLabel;

  static MenuBarLabelLook of(const MenuBarLabelState& state);
  bool operator==(const MenuBarLabelLook&) const = default;
};

// The theme colour's name of a tint: "default", "danger" or "textPrimary".
QString tintName(MenuBarLabelLook::Tint tint);
