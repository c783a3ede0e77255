#include "views/launch/LaunchColumn.h"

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

int LaunchColumn::tableMinWidth() {
  int sum = 0;
  for (const LaunchColumn& column : all()) sum += column.width.value_or(kFlexibleMin);
  return sum + kGap * (int(all().size()) - 1) + kInset + kHeaderTrailing;
}

QList<QRectF> LaunchColumn::cells(qreal width, qreal height, int trailing) {
  int fixed = 0;
  for (const LaunchColumn& column : all()) fixed += column.width.value_or(0);
  const qreal flexible =
      std::max<qreal>(0, width - kInset - trailing - fixed - kGap * (qreal(all().size()) - 1));
  QList<QRectF> out;
  qreal x = kInset;
  for (const LaunchColumn& column : all()) {
    const qreal w = column.width ? *column.width : flexible;
    out.append(QRectF(x, 0, w, height));
    x += w + kGap;
  }
  return out;
}
