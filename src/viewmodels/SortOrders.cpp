/*
 * Sorts the process, port and launch-item tables by a list of descriptors. A keyOf() overload per
 * row type turns a column into a Key, sortByKeys() computes these for all rows up front, sorts row
 * positions by them and then moves the rows into place. compareRows() uses the same keys for just
 * two process rows, so it agrees with the sort on a single descriptor.
 */
#include "viewmodels/SortOrders.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// A precomputed key: a number, a plain text or a collation key.
struct Key {
  // One of the three is in use: `collated` when set, else `text` when not null, else `number`.
  double number = 0;
  QString text;
  std::optional<QCollatorSortKey> collated;

  // Both keys must come from the same column. The other key's `collated` is read without a check,
  // and sort keys compare meaningfully only when made by like collators.
  int compare(const Key& other) const {
    if (collated) return collated->compare(*other.collated);
    // Compares code units, so "Z" comes before "a" and "file10" before "file9"; a collated key
    // puts "file9" first.
    if (!text.isNull() || !other.text.isNull()) return text.compare(other.text);
    return number < other.number ? -1 : (number > other.number ? 1 : 0);
  }
};

Key numberKey(double value) { return Key{value, {}, std::nullopt}; }
// A null text is replaced because null is what marks a number key.
Key textKey(const QString& value) { return Key{0, value.isNull() ? QStringLiteral("") : value, std::nullopt}; }

QCollator& standardCollator() {
  // One collator per thread, so sorts on different threads share no collator state. It is set up
  // at the thread's first use and keeps the default locale of that moment.
  static thread_local QCollator collator = [] {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(true);
    return c;
  }();
  return collator;
}

Key collatedKey(const QString& value) { return Key{0, {}, standardCollator().sortKey(value)}; }

Key keyOf(const ProcessEntry& e, ProcessSortKey key) {
  switch (key) {
    case ProcessSortKey::name: return textKey(e.name);
    case ProcessSortKey::pid: return numberKey(e.pid);
    case ProcessSortKey::user: return textKey(e.user);
    case ProcessSortKey::cpu: return numberKey(e.cpuSortKey());
    case ProcessSortKey::rss: return numberKey(static_cast<double>(e.rssSortKey()));
    // Milliseconds since the epoch are far below 2^53, so the double holds them exactly.
    case ProcessSortKey::startTime: return numberKey(static_cast<double>(e.startTime.toMSecsSinceEpoch()));
    case ProcessSortKey::ports: return numberKey(static_cast<double>(e.portsSortKey()));
    case ProcessSortKey::signature: return textKey(e.signatureSortKey());
  }
  return {};
}

Key keyOf(const PortEntry& e, PortSortKey key) {
  switch (key) {
    case PortSortKey::localPort: return numberKey(e.localPort);
    case PortSortKey::process: return collatedKey(e.processSortKey());
    // A row no listed process holds shows "—" and sorts as having no pid, not as pid 0.
    case PortSortKey::pid: return numberKey(e.hasProcess() ? e.pid : -1);
    case PortSortKey::proto: return collatedKey(e.proto);
    case PortSortKey::localAddress: return collatedKey(e.localAddress);
    case PortSortKey::state: return collatedKey(e.state);
    case PortSortKey::remote: return collatedKey(e.remoteText());
  }
  return {};
}

Key keyOf(const LaunchItem& e, LaunchSortKey key) {
  switch (key) {
    case LaunchSortKey::label: return collatedKey(e.labelSortKey());
    case LaunchSortKey::kind: return collatedKey(e.kindSortKey());
    case LaunchSortKey::scope: return collatedKey(e.scopeSortKey());
    case LaunchSortKey::status: return numberKey(e.statusSortKey());
    case LaunchSortKey::pid: return numberKey(e.pidSortKey());
    case LaunchSortKey::program: return collatedKey(e.programSortKey());
    case LaunchSortKey::signer: return collatedKey(e.signerSortKey());
  }
  return {};
}

// Keys are computed once per row and descriptor, not once per comparison. `entry` gives the row
// a key is read from: the row itself, or what a pointer row points at.
template <typename Row, typename K, typename Entry = std::identity>
void sortByKeys(QList<Row>& rows, const QList<SortDescriptor<K>>& order, Entry entry = {}) {
  if (order.isEmpty() || rows.size() < 2) return;
  const qsizetype n = rows.size();
  // Indexed by descriptor, then by the row's original position.
  std::vector<std::vector<Key>> keys(order.size());
  for (qsizetype d = 0; d < order.size(); ++d) {
    keys[d].reserve(n);
    for (const Row& row : rows) keys[d].push_back(keyOf(entry(row), order[d].key));
  }
  // Positions are sorted instead of rows, so the rows stay put and keys[d][i] goes on belonging to
  // rows[i] during the sort.
  std::vector<qsizetype> index(n);
  std::iota(index.begin(), index.end(), 0);
  std::stable_sort(index.begin(), index.end(), [&](qsizetype a, qsizetype b) {
    for (qsizetype d = 0; d < order.size(); ++d) {
      int c = keys[d][a].compare(keys[d][b]);
      // A tie passes to the next descriptor; when all tie, false is returned both ways round and
      // the stable sort keeps the old order.
      if (c == 0) continue;
      // Reverse flips the test, not the finished list, so ties keep their order here too: A 5, B
      // 5, C 9 in reverse gives C, A, B.
      return order[d].order == SortOrder::forward ? c < 0 : c > 0;
    }
    return false;
  });
  QList<Row> sorted;
  sorted.reserve(n);
  // Each position occurs once in `index`, so no row is moved from twice.
  for (qsizetype i : index) sorted.append(std::move(rows[i]));
  rows = std::move(sorted);
}

}  // namespace

void sortRows(QList<ProcessEntry>& rows, const ProcessSortOrder& order) { sortByKeys(rows, order); }
void sortRows(QList<const ProcessEntry*>& rows, const ProcessSortOrder& order) {
  // The return type is spelled out because a lambda would otherwise return the entry by value and
  // copy it for each key. The pointers must not be null.
  sortByKeys(rows, order, [](const ProcessEntry* row) -> const ProcessEntry& { return *row; });
}
void sortRows(QList<PortEntry>& rows, const PortSortOrder& order) { sortByKeys(rows, order); }
void sortRows(QList<LaunchItem>& rows, const LaunchSortOrder& order) { sortByKeys(rows, order); }

// Builds both keys anew on each call, which suits single comparisons; sorting a whole list this
// way would repeat that work.
int compareRows(const ProcessEntry& a, const ProcessEntry& b, const SortDescriptor<ProcessSortKey>& by) {
  const int c = keyOf(a, by.key).compare(keyOf(b, by.key));
  return by.order == SortOrder::forward ? c : -c;
}
