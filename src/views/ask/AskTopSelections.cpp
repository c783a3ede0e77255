/*
 * Works out the top-CPU and top-memory lists on first request and keeps both, with their limits,
 * in a child object of the store until processesChanged clears them. A getter computes again only
 * when its slot is empty or was filled for a different limit.
 */
#include "views/ask/AskTopSelections.h"

#include <QObject>
#include <optional>

#include "models/AskWidgets.h"
#include "viewmodels/ProcessListViewModel.h"

namespace {

// Lives beside the store and forgets its lists when the store's processes change.
class TopCache : public QObject {
 public:
  explicit TopCache(ProcessListViewModel& store) : QObject(&store) {
    setObjectName(QStringLiteral("askTopSelections"));
    connect(&store, &ProcessListViewModel::processesChanged, this, [this] {
      cpu.reset();
      memory.reset();
    });
  }
  std::optional<std::pair<int, QList<ProcessEntry>>> cpu;
  std::optional<std::pair<int, QList<ProcessEntry>>> memory;
};

TopCache& cacheOf(ProcessListViewModel& store) {
  auto* cache = store.findChild<TopCache*>(QStringLiteral("askTopSelections"), Qt::FindDirectChildrenOnly);
  return cache ? *cache : *new TopCache(store);
}

}  // namespace

// The reference holds until the next processesChanged or a call with another limit. One limit is
// kept: asking for 5, 3, then 5 computes three times.
const QList<ProcessEntry>& AskTopSelections::topCPU(ProcessListViewModel& store, int limit) {
  TopCache& cache = cacheOf(store);
  if (!cache.cpu || cache.cpu->first != limit) cache.cpu.emplace(limit, AskWidgets::topCPU(store.processes(), limit));
  return cache.cpu->second;
}

const QList<ProcessEntry>& AskTopSelections::topMemory(ProcessListViewModel& store, int limit) {
  TopCache& cache = cacheOf(store);
  if (!cache.memory || cache.memory->first != limit)
    cache.memory.emplace(limit, AskWidgets::topMemory(store.processes(), limit));
  return cache.memory->second;
}
