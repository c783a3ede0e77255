/*
 * Checks how stored text and numbers turn into the view models' enums, how a load value becomes a
 * menu bar percentage, and how table rows are ordered. The lookups and the percentage are called
 * directly on literals. The sorting tests build small rows, sort them in place by a list of key
 * and direction pairs, and compare the order that results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "models/MenuBarLabel.h"
#include "viewmodels/SortOrders.h"
#include "viewmodels/StoreTypes.h"

namespace {

TEST(StoreTypesTest, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(fromRaw<AppMode>(QStringLiteral("Launch Agents")), AppMode::launchAgents);
  EXPECT_EQ(title(AppMode::launchAgents), QStringLiteral("Launch"));
  EXPECT_FALSE(fromRaw<AppMode>(QStringLiteral("processes")).has_value());
  EXPECT_EQ(fromRaw<PortFilter>(QStringLiteral("Localhost only")), PortFilter::localhost);
  EXPECT_FALSE(fromRaw<PortFilter>(QStringLiteral("Localhost")).has_value());
  EXPECT_EQ(fromRaw<StatsTab>(QStringLiteral("Disk")), StatsTab::disk);
  EXPECT_FALSE(fromRaw<StatsTab>(QStringLiteral("disk")).has_value());
  // The raw type here is a number, so it is named as a second template argument. The extra
  // parentheses keep its comma from splitting the macro's arguments.
  EXPECT_EQ((fromRaw<RefreshInterval, double>(5.0)), RefreshInterval::five);
  EXPECT_FALSE((fromRaw<RefreshInterval, double>(3.0)).has_value());
  EXPECT_EQ(label(RefreshInterval::five), QStringLiteral("5s"));
  EXPECT_EQ(label(RefreshInterval::paused), QStringLiteral("Paused"));
  EXPECT_FALSE(fromRaw<MenuBarLabelStyle>(QStringLiteral("CPU")).has_value());
  EXPECT_EQ(fromRaw<MenuBarLabelStyle>(QStringLiteral("iconOnly")), MenuBarLabelStyle::iconOnly);
}

TEST(StoreTypesTest, Percent) {
  struct Case {
    double value;
    int percent;
  };
  // Halves round up (99.5 gives 100, 0.5 gives 1) and finite values are held to 0 through 100.
  // Infinity gives 0, not 100, so it is not treated as a very large load.
  const Case cases[] = {{99.5, 100}, {0.5, 1}, {0.49, 0}, {-3, 0}, {250, 100}, {INFINITY, 0}, {NAN, 0}, {42.4, 42}};
  for (const auto& c : cases) EXPECT_EQ(MenuBarLabelState::percent(c.value), c.percent) << c.value;
}

ProcessEntry proc(qint32 pid, const char* name, std::optional<double> cpu = {}) {
  ProcessEntry e;
  e.pid = pid;
  e.name = QString::fromLatin1(name);
  e.cpu = cpu;
  return e;
}

QList<qint32> pids(const QList<ProcessEntry>& rows) {
  QList<qint32> out;
  for (const auto& r : rows) out << r.pid;
  return out;
}

TEST(SortOrdersTest, ProcessesSortStablyWithPlainTextOrder) {
  QList<ProcessEntry> rows{proc(1, "b", 5), proc(2, "B", 5), proc(3, "a"), proc(4, "b", 9)};
  sortRows(rows, {{ProcessSortKey::cpu, SortOrder::reverse}});
  EXPECT_EQ(pids(rows), (QList<qint32>{4, 1, 2, 3}));  // equal shares keep input order; absent is -1
  // The input is the order the CPU sort left, 4, 1, 2, 3. That is why the two rows named "b" come
  // out as 4 then 1.
  sortRows(rows, {{ProcessSortKey::name, SortOrder::forward}});
  EXPECT_EQ(pids(rows), (QList<qint32>{2, 3, 4, 1}));  // "B" < "a" < "b" in code-unit order
  // An empty list of sort keys leaves the rows as they stand.
  sortRows(rows, {});
  EXPECT_EQ(pids(rows), (QList<qint32>{2, 3, 4, 1}));
}

TEST(SortOrdersTest, PortAddressesSortLikeAFileBrowser) {
  auto row = [](const char* address, const char* name) {
    PortEntry e;
    e.localAddress = QString::fromLatin1(address);
    e.processName = QString::fromLatin1(name);
    return e;
  };
  QList<PortEntry> rows{row("127.0.0.1", "x"), row("10.0.0.10", "y"), row("10.0.0.9", "z")};
  sortRows(rows, {{PortSortKey::localAddress, SortOrder::forward}});
  EXPECT_EQ(rows[0].localAddress, QStringLiteral("10.0.0.9"));
  EXPECT_EQ(rows[1].localAddress, QStringLiteral("10.0.0.10"));
  EXPECT_EQ(rows[2].localAddress, QStringLiteral("127.0.0.1"));

  // The addresses only tell the rows apart here, since "alpha" and "ALPHA" count as equal.
  QList<PortEntry> names{row("a", "Zed"), row("b", "alpha"), row("c", "ALPHA")};
  sortRows(names, {{PortSortKey::process, SortOrder::forward}});
  EXPECT_EQ(names[0].localAddress, QStringLiteral("b"));  // case ignored: equal names keep order
  EXPECT_EQ(names[1].localAddress, QStringLiteral("c"));
}

}  // namespace
