#pragma once

#include <QList>
#include <functional>

#include "models/LaunchItem.h"
#include "services/LaunchItemScanner.h"

namespace LaunchItemScanner {

// Brings a merge up to date in place. `merged` holds the merge of lastItems with lastState, each item passed through
// `finish`; afterwards it holds that of items with state. Only an item whose definition or manager's answer changed
// is merged again (an autostart entry, which also follows the desktop's running programs, always is), and only one
// that then differs is written: with one unit changing among thousands the list is neither copied nor rebuilt, as
// long as the caller holds the only reference to it. Returns whether any item changed.
bool mergeUpdate(QList<LaunchItem>& merged, const QList<LaunchItem>& items, const LiveState& state,
                 const QList<LaunchItem>& lastItems, const LiveState& lastState,
                 const std::function<void(LaunchItem&)>& finish);

}  // namespace LaunchItemScanner
