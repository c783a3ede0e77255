/*
 * Checks the ranking behind the widgets: top processes by CPU or memory, and socket counts by
 * state. Small builders make entries with just the fields that matter, and results are compared in
 * order, so ties are tested too.
 */
#include <gtest/gtest.h>

#include "models/AskWidgets.h"

namespace {

ProcessEntry process(qint32 pid, std::optional<double> cpu, std::optional<quint64> rss) {
  ProcessEntry p;
  p.pid = pid;
  p.cpu = cpu;
  p.rss = rss;
  return p;
}

// Reduces a result to its PIDs, so one comparison covers both membership and order.
QList<qint32> pids(const QList<ProcessEntry>& processes) {
  QList<qint32> out;
  for (const ProcessEntry& p : processes) out.append(p.pid);
  return out;
}

TEST(AskWidgetsTest, TopCPUAndTopMemory) {
  const QList<ProcessEntry> processes{process(9, 5.0, 100), process(3, 5.0, std::nullopt), process(4, 0.0, 100),
                                      process(5, std::nullopt, 300), process(1, 80.0, 0), process(2, 1.0, 200)};
  struct Case {
    int limit;
    QList<qint32> cpu, memory;
  };
  // Zero and unknown values are left out, so a limit of 5 yields four PIDs. Equal values go by the
  // lower PID: 3 before 9 at 5.0 CPU, and 4 before 9 at 100 bytes.
  const Case cases[] = {
      {5, {1, 3, 9, 2}, {5, 2, 4, 9}},
      {2, {1, 3}, {5, 2}},
      {0, {}, {}},
      {-1, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pids(AskWidgets::topCPU(processes, c.limit)), c.cpu) << c.limit;
    EXPECT_EQ(pids(AskWidgets::topMemory(processes, c.limit)), c.memory) << c.limit;
  }
  // The same answer from reversed input shows that ties do not depend on input order.
  QList<ProcessEntry> reversed(processes.rbegin(), processes.rend());
  EXPECT_EQ(pids(AskWidgets::topCPU(reversed, 5)), (QList<qint32>{1, 3, 9, 2}));
}

TEST(AskWidgetsTest, PortStates) {
  const auto rows = [](std::initializer_list<std::pair<const char*, int>> groups) {
    QList<PortEntry> out;
    for (const auto& [state, count] : groups)
      for (int i = 0; i < count; ++i) {
        PortEntry e;
        e.state = QString::fromLatin1(state);
        out.append(e);
      }
    return out;
  };
  using S = AskWidgets::PortStateCount;
  // LISTEN comes first despite the lowest count; the two states with 9 sockets follow by name.
  EXPECT_EQ(AskWidgets::portStates(rows({{"ESTABLISHED", 9}, {"LISTEN", 2}, {"CLOSE_WAIT", 9}}), 4),
            (QList<S>{{QStringLiteral("LISTEN"), 2}, {QStringLiteral("CLOSE_WAIT"), 9}, {QStringLiteral("ESTABLISHED"), 9}}));
  EXPECT_EQ(AskWidgets::portStates({}, 4), QList<S>{});
  // B and C tie at 1, and the limit of 4 leaves room only for B.
  EXPECT_EQ(AskWidgets::portStates(rows({{"A", 3}, {"B", 1}, {"C", 1}, {"D", 2}, {"listen", 5}}), 4),
            (QList<S>{{QStringLiteral("listen"), 5}, {QStringLiteral("A"), 3}, {QStringLiteral("D"), 2},
                      {QStringLiteral("B"), 1}}));
}

}  // namespace
