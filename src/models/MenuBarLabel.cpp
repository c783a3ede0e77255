/*
 * Turns load figures and finding counts into what the tray label shows, in two steps. choose()
 * reduces them to a small comparable state for the given style, with critical findings displacing
 * the CPU or memory figure; MenuBarLabelLook::of() then maps that state to symbol, text, tint and
 * spoken label. Styles and tints also convert to text names.
 */
#include "models/MenuBarLabel.h"

#include <algorithm>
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
  // Searching through toRaw() keeps both directions on one set of names; a new style must join
  // this list too, or its name reads back as nullopt.
  for (auto style : {MenuBarLabelStyle::cpu, MenuBarLabelStyle::memory, MenuBarLabelStyle::findings,
                     MenuBarLabelStyle::iconOnly})
    if (toRaw(style) == raw) return style;
  return std::nullopt;
}

int MenuBarLabelState::percent(double value) {
  // NaN and infinities must be caught before the cast, since converting them to int is undefined;
  // 0.5 rounds to 1 and 99.5 to 100.
  if (!std::isfinite(value) || value <= 0) return 0;
  if (value > 100) return 100;
  return static_cast<int>(std::round(value));
}

MenuBarLabelState MenuBarLabelState::choose(MenuBarLabelStyle style, double cpuLoad, double memoryShare,
                                            int unmutedCritical, int unmutedInFilter) {
  switch (style) {
    // The number and the alert come from different counts, so a 0 can appear with the alert set.
    case MenuBarLabelStyle::findings: return findingsCount(unmutedInFilter, unmutedCritical > 0);
    case MenuBarLabelStyle::iconOnly: return icon();
    case MenuBarLabelStyle::cpu:
    case MenuBarLabelStyle::memory: break;
  }
  if (unmutedCritical > 0) return criticalCount(unmutedCritical);
  if (style == MenuBarLabelStyle::memory) return memoryPercent(percent(memoryShare));
  // An infinite load must skip std::min, which would turn +infinity into 100; percent() makes it
  // 0.
  return cpuPercent(percent(std::isfinite(cpuLoad) ? std::min(100.0, cpuLoad) : cpuLoad));
}

namespace {

QString counted(int count, const char* noun) {
  // Only exactly 1 is singular, so a count of 0 reads "0 findings".
  return QString::number(count) + QLatin1String(noun) + (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

MenuBarLabelLook MenuBarLabelLook::of(const MenuBarLabelState& state) {
  using Kind = MenuBarLabelState::Kind;
  const QString number = QString::number(state.value);
  switch (state.kind) {
    case Kind::cpu:
      return {QStringLiteral("cpu"), number + QLatin1Char('%'), Tint::standard,
              QStringLiteral("CPU ") + number + QStringLiteral(" percent")};
    case Kind::memory:
      return {QStringLiteral("memorychip"), number + QLatin1Char('%'), Tint::standard,
              QStringLiteral("Memory ") + number + QStringLiteral(" percent used")};
    case Kind::findings:
      if (state.alert)
        return {QStringLiteral("exclamationmark.triangle.fill"), number, Tint::danger,
                counted(state.value, " finding")};
      return {QStringLiteral("checkmark.shield"), number, Tint::primary, counted(state.value, " finding")};
    case Kind::critical:
      return {QStringLiteral("exclamationmark.triangle.fill"), number, Tint::danger,
              counted(state.value, " critical finding")};
    case Kind::iconOnly: break;
  }
  // iconOnly lands here; its symbol is the CPU label's, and the empty text is what sets it apart.
  return {QStringLiteral("cpu"), QString(), Tint::standard, QStringLiteral("Quorvane")};
}

QString tintName(MenuBarLabelLook::Tint tint) {
  switch (tint) {
    case MenuBarLabelLook::Tint::standard: return QStringLiteral("default");
    case MenuBarLabelLook::Tint::danger: return QStringLiteral("danger");
    case MenuBarLabelLook::Tint::primary: return QStringLiteral("textPrimary");
  }
  return QStringLiteral("default");
}
