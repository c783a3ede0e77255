#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the user looks at in a table, kept across a change of its rows. A table at the top stays at
// the top, so rows that rise above the first line are seen, not scrolled away; only a selected row
// that would leave the view by it keeps its place instead. Scrolled, the selected row (when it is
// in view) or else the top visible row keeps its place on screen; the rows below it in view stand
// in when it is gone. A new order starts at the top unless the selected row is in view, which then
// keeps its place.
class ScrollAnchor {
 public:
  // A row in view: its top in viewport coordinates and its height.
  struct Line {
    QString id;
    int y = 0;
    int height = 0;
  };
  enum class Change { refresh, reorder };

  // `shown`: the rows in view, top to bottom; `selected`: the selected row when it is wholly in view.
  static ScrollAnchor capture(int scroll, int viewportHeight, const QList<Line>& shown,
                              const std::optional<Line>& selected, Change change);

  // The scroll value that puts the anchor back in place, within [0, maximum]. `top` gives a row's
  // top in content coordinates after the change, or nothing when the row is gone.
  int restore(const std::function<std::optional<int>(const QString&)>& top, int maximum) const;

 private:
  int m_scroll = 0;
  int m_viewportHeight = 0;
  bool m_top = true;
  std::optional<Line> m_selected;
  QList<Line> m_lines;  // the row to keep in place, then the ones that stand in for it
};
