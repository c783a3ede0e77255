#pragma once

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <optional>

#include "models/Finding.h"

class QPainter;

// One row of the findings list: severity dot, title over subtitle, the "NEW" badge, the
// first-seen age and a chevron, with the stripe and the selection read at paint time.
// Newness and ages are measured to the store's last refresh, so they move once per refresh.
namespace FindingRow {

constexpr int kHeight = 48;

// First seen less than a day before the last refresh (or after it).
bool isNew(const Finding& finding, const QDateTime& lastRefresh);
// "just now", "12m ago", …; absent without a first-seen date.
std::optional<QString> ageText(const Finding& finding, const QDateTime& lastRefresh);
// "First seen by Quorvane", the help text of the age.
QString ageHelp();
// "New, critical, title, name, 1 process".
QString accessibilityLabel(const Finding& finding, const QDateTime& lastRefresh);
// The background: elevated when selected, the stripe on alternate rows, else none (invalid).
QColor fill(bool isSelected, bool isAlternate);

struct Layout {
  QRectF dot;
  QRectF title;
  QRectF subtitle;
  std::optional<QRectF> badge;
  std::optional<QRectF> age;
  QRectF chevron;
};
Layout layout(const QRectF& row, const Finding& finding, const QDateTime& lastRefresh);

void paint(QPainter& painter, const QRectF& row, const Finding& finding, bool isSelected, bool isAlternate,
           const QDateTime& lastRefresh);

}  // namespace FindingRow
