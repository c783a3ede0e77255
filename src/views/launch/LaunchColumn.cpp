/*
 * Defines the columns of the table and computes their widths and cell rectangles. The list from
 * all() sets the order, and width lists and cells are matched to it by index. fittedWidths() has
 * ColumnFit choose widths for the room available, and cells() turns such a list into rectangles,
 * treating a width of 0 as a hidden column. The one column without a fixed width takes the space
 * left over.
 */
#include "views/launch/LaunchColumn.h"

#include <QFontMetricsF>
#include <cmath>

#include "views/kit/ColumnFit.h"
#include "views/kit/SortableHeader.h"

const QList<LaunchColumn>& LaunchColumn::all() {
  static const QList<LaunchColumn> columns = {
      {QStringLiteral("label"), QStringLiteral("Label"), 220, LaunchSortKey::label, SortOrder::forward},
      {QStringLiteral("kind"), QStringLiteral("Kind"), 68, LaunchSortKey::kind, SortOrder::forward},
      {QStringLiteral("scope"), QStringLiteral("Scope"), 58, LaunchSortKey::scope, SortOrder::forward},
      // Wide enough for "failed (exit-code, status 3)"; a longer state takes two lines.
      {QStringLiteral("status"), QStringLiteral("Status"), 180, LaunchSortKey::status, SortOrder::forward},
      {QStringLiteral("pid"), QStringLiteral("PID"), 56, LaunchSortKey::pid, SortOrder::reverse},
      {QStringLiteral("program"), QStringLiteral("Program"), 150, LaunchSortKey::program, SortOrder::forward},
      {QStringLiteral("signer"), QStringLiteral("Package"), std::nullopt, LaunchSortKey::signer, SortOrder::forward},
  };
  return columns;
}

// The fixed widths add up to 732; the flexible minimum, six gaps between the seven columns and the
// outer insets come on top.
int LaunchColumn::tableMinWidth() {
  int sum = 0;
  for (const LaunchColumn& column : all()) sum += column.width.value_or(kFlexibleMin);
  return sum + kGap * (int(all().size()) - 1) + kInset + kHeaderTrailing;
}

QList<QRectF> LaunchColumn::cells(qreal width, qreal height, int trailing) {
  QList<int> widths;
  for (const LaunchColumn& column : all()) widths.append(column.width.value_or(kFlexibleMin));
  return cells(widths, width, height, trailing);
}

// Returns one rectangle per column, hidden ones included, so indexes still match all(). A `widths`
// list that is too short hides the columns it does not cover, because value() gives 0 for them.
QList<QRectF> LaunchColumn::cells(const QList<int>& widths, qreal width, qreal height, int trailing) {
  qreal fixed = 0;
  int shown = 0;
  for (int i = 0; i < all().size(); ++i) {
    if (widths.value(i) <= 0) continue;
    ++shown;
    if (all().at(i).width) fixed += widths.value(i);
  }
  // Gaps count only between shown columns. When the fixed columns alone overfill the width, the
  // flexible one gets 0 and the rest run past the edge.
  const qreal flexible = std::max<qreal>(0, width - kInset - trailing - fixed - kGap * qreal(std::max(0, shown - 1)));
  QList<QRectF> out;
  qreal x = kInset;
  for (int i = 0; i < all().size(); ++i) {
    if (widths.value(i) <= 0) {
      // A hidden column has no width and adds no gap, so the next one starts at the same x.
      out.append(QRectF(x, 0, 0, height));
      continue;
    }
    // For the flexible column the entry in `widths` only says whether it is shown; its size is
    // what remains.
    const qreal w = all().at(i).width ? widths.value(i) : flexible;
    out.append(QRectF(x, 0, w, height));
    x += w + kGap;
  }
  return out;
}

namespace {

// Describes each column's wanted and smallest width to ColumnFit. Neither goes below the room the
// header title needs, so titles stay readable.
QList<ColumnFit::Column> fitOf(const SortableHeader& header, const QFontMetricsF& text) {
  const int letters = int(std::ceil(text.averageCharWidth()));
  QList<ColumnFit::Column> fit;
  for (const LaunchColumn& c : LaunchColumn::all()) {
    ColumnFit::Column f;
    const int title = int(std::ceil(header.titleNeed(c.title)));
    // A column set to 58 whose title needs 64 asks for 64.
    f.wanted = std::max(c.width.value_or(LaunchColumn::kFlexibleMin), title);
    // Kinds, scopes and PIDs are single words and figures sized for their column: kept whole.
    f.least = f.wanted;
    f.flexible = !c.width;
    switch (c.keyPath) {
      case LaunchSortKey::label:  // its icon and a dozen letters
        // With an average letter 7 wide this is 24 + 12 * 7 = 108, unless the title needs more.
        f.least = std::max(title, 24 + 12 * letters);
        f.yieldRank = 0;
        break;
      case LaunchSortKey::program:
        f.least = std::max(title, 8 * letters);
        f.yieldRank = 1;
        f.dropRank = 1;
        break;
      case LaunchSortKey::status:  // takes two lines, cut after a word
        f.least = std::max(title, 12 * letters);
        f.yieldRank = 2;
        break;
      case LaunchSortKey::signer:
        f.least = title;
        f.dropRank = 0;
        break;
      case LaunchSortKey::pid:
        f.dropRank = 2;
        break;
      case LaunchSortKey::kind:
        f.dropRank = 3;
        break;
      case LaunchSortKey::scope:
        f.dropRank = 4;
        break;
      default:
        break;
    }
    fit.append(f);
  }
  return fit;
}

}  // namespace

QList<int> LaunchColumn::fittedWidths(int width, const SortableHeader& header, const QFontMetricsF& text) {
  // ColumnFit deals only with columns and the gaps between them, so the outer insets are taken off
  // here and added back in leastWidth().
  return ColumnFit::widths(fitOf(header, text), width - kInset - kHeaderTrailing, kGap);
}

int LaunchColumn::leastWidth(const SortableHeader& header, const QFontMetricsF& text) {
  return ColumnFit::leastRoom(fitOf(header, text), kGap) + kInset + kHeaderTrailing;
}
