/*
 * Picks the few rows a widget shows out of full process and port lists. Each function filters or
 * counts into a new list, sorts it with a tie-break that leaves no order to chance, then keeps the
 * first rows; a negative limit counts as 0.
 */
#include "models/AskWidgets.h"

#include <QHash>
#include <algorithm>

namespace AskWidgets {

QList<ProcessEntry> topCPU(const QList<ProcessEntry>& processes, int limit) {
  QList<ProcessEntry> busy;
  for (const ProcessEntry& process : processes)
    if (process.cpu && *process.cpu > 0) busy.append(process);
  // The filter has dropped rows without a figure, so the comparison may dereference the optionals.
  // The pid settles equal shares, because std::sort does not keep the input order of equals.
  std::sort(busy.begin(), busy.end(), [](const ProcessEntry& a, const ProcessEntry& b) {
    return *a.cpu != *b.cpu ? *a.cpu > *b.cpu : a.pid < b.pid;
  });
  return busy.mid(0, std::max(0, limit));
}

QList<ProcessEntry> topMemory(const QList<ProcessEntry>& processes, int limit) {
  QList<ProcessEntry> large;
  for (const ProcessEntry& process : processes)
    if (process.rss && *process.rss != 0) large.append(process);
  std::sort(large.begin(), large.end(), [](const ProcessEntry& a, const ProcessEntry& b) {
    return *a.rss != *b.rss ? *a.rss > *b.rss : a.pid < b.pid;
  });
  return large.mid(0, std::max(0, limit));
}

QList<PortStateCount> portStates(const QList<PortEntry>& ports, int limit) {
  QHash<QString, int> counts;
  for (const PortEntry& port : ports) ++counts[port.state];
  QList<PortStateCount> states;
  // QHash iterates in no fixed order, so the sort below must decide every position.
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) states.append({it.key(), it.value()});
  const QString listen = QStringLiteral("LISTEN");
  std::sort(states.begin(), states.end(), [&](const PortStateCount& a, const PortStateCount& b) {
    const bool aListen = a.state == listen, bListen = b.state == listen;
    // LISTEN wins whatever its count: LISTEN 2, ESTABLISHED 9, CLOSE_WAIT 9 sorts as LISTEN,
    // CLOSE_WAIT, ESTABLISHED.
    if (aListen != bListen) return aListen;
    if (a.count != b.count) return a.count > b.count;
    return a.state < b.state;
  });
  return states.mid(0, std::max(0, limit));
}

}  // namespace AskWidgets
