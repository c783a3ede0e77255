/*
 * Decides whether the search is why a list is empty and fills the empty view to match. `show`
 * makes the choice through `applies`, which trims the search text with the same function as the
 * title, so spaces alone do not count as a search. The button leads back to the store through
 * `clear`.
 */
#include "views/kit/SearchMiss.h"

#include "models/Graphemes.h"
#include "models/SearchQuery.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/OutsideText.h"

namespace SearchMiss {

namespace {
// Enough for any search typed by hand; a pasted page would otherwise make the title a page.
constexpr qsizetype kShownCharacters = 40;
}

bool applies(const QString& searchText, bool hasRowsUnsearched) {
  return hasRowsUnsearched && !SearchQuery::trimmedHorizontally(searchText).isEmpty();
}

QString title(const QString& things, const QString& searchText) {
  // Cut before it goes through `display`, so the limit counts only what was typed.
  const QString shown = Graphemes::elided(SearchQuery::trimmedHorizontally(searchText), kShownCharacters);
  return QStringLiteral("No ") + things + QStringLiteral(" match “") + OutsideText::display(shown) +
         QStringLiteral("”");
}

QString carriedOver() { return QStringLiteral("The search applies to every view."); }

QString clearTitle() { return QStringLiteral("Clear Search"); }

void clear(ProcessListViewModel& store) {
  store.setSearchText(QString());
  store.requestSearchFocus();
}

void show(ContentUnavailableView& view, ProcessListViewModel& store, bool hasRowsUnsearched, const Empty& empty) {
  if (!applies(store.searchText(), hasRowsUnsearched)) {
    view.setContent(empty.symbol, empty.title, empty.note);
    // The view may still carry Clear Search from an earlier call.
    view.setAction(QString(), {});
    return;
  }
  const QString why = carriedOver();
  view.setContent(QStringLiteral("magnifyingglass"), title(empty.things, store.searchText()),
                  empty.note.isEmpty() ? why : why + QLatin1Char('\n') + empty.note);
  // Holds the store by reference, so the store must outlive the action.
  view.setAction(clearTitle(), [&store] { clear(store); });
}

}  // namespace SearchMiss
