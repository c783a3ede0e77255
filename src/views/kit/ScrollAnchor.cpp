#include "views/kit/ScrollAnchor.h"

#include <algorithm>

ScrollAnchor ScrollAnchor::capture(int scroll, int viewportHeight, const QList<Line>& shown,
                                   const std::optional<Line>& selected, Change change) {
  ScrollAnchor anchor;
  // A new order whose selected row is gone starts at the top too.
  anchor.m_scroll = change == Change::reorder ? 0 : scroll;
  anchor.m_viewportHeight = viewportHeight;
  anchor.m_selected = selected;
  anchor.m_top = change == Change::reorder ? !selected : scroll <= 0;
  if (anchor.m_top) return anchor;
  if (selected) anchor.m_lines.append(*selected);
  // A new order keeps only the selected row: the other rows' places mean nothing in it.
  if (change == Change::refresh) anchor.m_lines.append(shown);
  return anchor;
}

int ScrollAnchor::restore(const std::function<std::optional<int>(const QString&)>& top, int maximum) const {
  maximum = std::max(0, maximum);
  if (m_top) {
    if (m_selected)
      if (const std::optional<int> y = top(m_selected->id); y && *y + m_selected->height > m_viewportHeight)
        return std::clamp(*y - m_selected->y, 0, maximum);
    return 0;
  }
  for (const Line& line : m_lines)
    if (const std::optional<int> y = top(line.id)) return std::clamp(*y - line.y, 0, maximum);
  return std::clamp(m_scroll, 0, maximum);
}
