#pragma once

#include <QString>

class ContentUnavailableView;
class ProcessListViewModel;

// The empty state of a list that the search leaves empty. The search is one for every view, so
// one typed in another view can empty this one: the empty state names it and offers to clear it.
namespace SearchMiss {

// Whether the search (trimmed) hides rows of a list that has some: only then is it the reason.
bool applies(const QString& searchText, bool hasRowsUnsearched);
// "No ports match “bash”" for `things` "ports"; the search trimmed, cut to a line's length and
// isolated, so what was typed cannot reorder the sentence.
QString title(const QString& things, const QString& searchText);
// Why the search may be one the user did not type here.
QString carriedOver();
QString clearTitle();
// Clears the search and gives the search field the focus, so the next search is typed at once.
void clear(ProcessListViewModel& store);

// A list's empty state: its own (`symbol`, `title`, `note`) while the search is not the reason,
// else the search named, why it may come from another view, the note, and Clear Search.
struct Empty {
  QString symbol;
  QString title;
  QString things;  // what the list holds, plural: "ports"
  QString note;    // said in either case; may be empty
};
void show(ContentUnavailableView& view, ProcessListViewModel& store, bool hasRowsUnsearched, const Empty& empty);

}  // namespace SearchMiss
