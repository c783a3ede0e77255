/*
 * Pairs each merged item with its definition and its manager's job from this round and the last,
 * by position, and merges again where one of them differs. When the two rounds no longer line up,
 * it merges everything anew and compares the lists as a whole.
 */
#include "services/LaunchMergeUpdate.h"

namespace LaunchItemScanner {

namespace {

const LiveJob* jobOf(const LiveState& state, const LaunchItem& item) {
  const auto& jobs = item.kind == LaunchItemKind::daemon ? state.system : state.user;
  const auto it = jobs.constFind(item.unitName());
  return it == jobs.cend() ? nullptr : &*it;
}

// Two nulls are equal: a unit its manager did not report either time counts as unchanged, while
// one that appeared or went does not.
bool sameJob(const LiveJob* now, const LiveJob* before) { return now == before || (now && before && *now == *before); }

}  // namespace

bool mergeUpdate(QList<LaunchItem>& merged, const QList<LaunchItem>& items, const LiveState& state,
                 const QList<LaunchItem>& lastItems, const LiveState& lastState,
                 const std::function<void(LaunchItem&)>& finish) {
  const qsizetype defined = items.size();
  // The loop pairs by index alone, so every length has to agree first: with 3 items and 2 extras,
  // merged must hold 5, and index 3 is extra 0.
  const bool sameShape = defined == lastItems.size() && state.extra.size() == lastState.extra.size() &&
                         merged.size() == defined + state.extra.size() && state.userAnswered == lastState.userAnswered &&
                         state.systemAnswered == lastState.systemAnswered;
  if (!sameShape) {
    QList<LaunchItem> fresh = merge(items, state);
    for (LaunchItem& item : fresh) finish(item);
    if (fresh == std::as_const(merged)) return false;
    merged = std::move(fresh);
    return true;
  }
  const MergeContext context = MergeContext::current();
  // Definitions kept from the last scan are the same list, so most need no comparison at all.
  const bool sameDefinitions = items.constData() == lastItems.constData();
  bool changed = false;
  for (qsizetype i = 0; i < merged.size(); ++i) {
    const bool extra = i >= defined;
    const LaunchItem& definition = extra ? state.extra.at(i - defined) : items.at(i);
    const LaunchItem& before = extra ? lastState.extra.at(i - defined) : lastItems.at(i);
    const bool sameDefinition = (!extra && sameDefinitions) || definition == before;
    if (sameDefinition && !definition.isAutostart() && sameJob(jobOf(state, definition), jobOf(lastState, definition)))
      continue;
    LaunchItem fresh = mergeItem(definition, state, context);
    finish(fresh);
    if (std::as_const(merged).at(i) == fresh) continue;
    // The writing operator[] copies a list that is shared, so it is reached only once an item
    // differs.
    merged[i] = std::move(fresh);
    changed = true;
  }
  return changed;
}

}  // namespace LaunchItemScanner
