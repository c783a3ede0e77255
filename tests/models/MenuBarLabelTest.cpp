/*
 * Checks the menu bar label in its two steps. MenuBarLabelState::choose first reduces a style, two
 * loads and two finding counts to one state, and MenuBarLabelLook::of then maps that state to a
 * symbol, text, tint and accessible label. The tests take the steps apart, so the second table
 * builds its states directly and needs no loads or counts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "models/MenuBarLabel.h"

namespace {

using Tint = MenuBarLabelLook::Tint;

TEST(MenuBarLabelTest, StateByStyleFindingsAndLoad) {
  struct Case {
    MenuBarLabelStyle style;
    double cpu;
    double memory;
    int critical;
    int inFilter;
    MenuBarLabelState expected;
  };
  // Loads are rounded and held to 0 to 100: 42.4 gives 42, 99.5 gives 100, 130 gives 100 and NaN
  // gives 0. One critical finding is enough to replace the load in the cpu and memory styles,
  // while iconOnly stays a bare icon even with four.
  const Case cases[] = {
      {MenuBarLabelStyle::cpu, 42.4, 10, 0, 5, MenuBarLabelState::cpuPercent(42)},
      {MenuBarLabelStyle::cpu, 130, 10, 0, 0, MenuBarLabelState::cpuPercent(100)},
      {MenuBarLabelStyle::cpu, NAN, 10, 0, 0, MenuBarLabelState::cpuPercent(0)},
      {MenuBarLabelStyle::cpu, 50, 10, 1, 1, MenuBarLabelState::criticalCount(1)},
      {MenuBarLabelStyle::memory, 50, 99.5, 0, 0, MenuBarLabelState::memoryPercent(100)},
      {MenuBarLabelStyle::memory, 50, 99.5, 2, 2, MenuBarLabelState::criticalCount(2)},
      // A filter of only medium: the count is the three medium ones, the alert the two critical.
      {MenuBarLabelStyle::findings, 50, 10, 2, 3, MenuBarLabelState::findingsCount(3, true)},
      {MenuBarLabelStyle::findings, 50, 10, 0, 0, MenuBarLabelState::findingsCount(0, false)},
      {MenuBarLabelStyle::iconOnly, 50, 10, 4, 4, MenuBarLabelState::icon()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MenuBarLabelState::choose(c.style, c.cpu, c.memory, c.critical, c.inFilter), c.expected)
        << toRaw(c.style).toStdString() << " " << c.cpu;
}

TEST(MenuBarLabelTest, LookOfEveryState) {
  struct Case {
    MenuBarLabelState state;
    MenuBarLabelLook look;
  };
  // Counts are written without a group separator, as in "1234", and only 1 takes the singular. The
  // alert flag or a critical state brings the triangle and the danger tint, even for a critical
  // count of 0.
  const Case cases[] = {
      {MenuBarLabelState::cpuPercent(7), {"cpu", "7%", Tint::standard, "CPU 7 percent"}},
      {MenuBarLabelState::cpuPercent(100), {"cpu", "100%", Tint::standard, "CPU 100 percent"}},
      {MenuBarLabelState::memoryPercent(63), {"memorychip", "63%", Tint::standard, "Memory 63 percent used"}},
      {MenuBarLabelState::findingsCount(0, false), {"checkmark.shield", "0", Tint::primary, "0 findings"}},
      {MenuBarLabelState::findingsCount(1, false), {"checkmark.shield", "1", Tint::primary, "1 finding"}},
      {MenuBarLabelState::findingsCount(1234, true),
       {"exclamationmark.triangle.fill", "1234", Tint::danger, "1234 findings"}},
      {MenuBarLabelState::criticalCount(1),
       {"exclamationmark.triangle.fill", "1", Tint::danger, "1 critical finding"}},
      {MenuBarLabelState::criticalCount(0),
       {"exclamationmark.triangle.fill", "0", Tint::danger, "0 critical findings"}},
      {MenuBarLabelState::icon(), {"cpu", "", Tint::standard, "Quorvane"}},
  };
  for (const Case& c : cases) {
    const MenuBarLabelLook look = MenuBarLabelLook::of(c.state);
    // The expected accessible label differs in every row, so it identifies the failing one.
    EXPECT_EQ(look.symbol, c.look.symbol) << c.look.accessibleLabel.toStdString();
    EXPECT_EQ(look.text, c.look.text) << c.look.accessibleLabel.toStdString();
    EXPECT_EQ(look.tint, c.look.tint) << c.look.accessibleLabel.toStdString();
    EXPECT_EQ(look.accessibleLabel, c.look.accessibleLabel);
  }
  EXPECT_EQ(tintName(Tint::danger), QStringLiteral("danger"));
  EXPECT_EQ(tintName(Tint::primary), QStringLiteral("textPrimary"));
  EXPECT_EQ(tintName(Tint::standard), QStringLiteral("default"));
}

}  // namespace
