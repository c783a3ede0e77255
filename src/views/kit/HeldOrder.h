#pragma once

#include <QAbstractItemView>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QSet>
#include <QString>
#include <algorithm>
#include <functional>

// The rows a list shows while a pointer holds one of its rows (see PointerHold): the row under
// the pointer, and every row above it, keep their places; the rest of a change waits until the
// pointer leaves or comes to rest. `Row` needs `QString id() const`; `height` gives a row's
// height in pixels.
namespace HeldOrder {

template <typename Row>
using Height = std::function<int(const Row&)>;

// True when `fresh` would put the held row (`held`, a row of `shown`) at another place on
// screen, or drop it.
template <typename Row>
bool moves(const QList<Row>& shown, const QList<Row>& fresh, int held, const Height<Row>& height) {
  if (held < 0 || held >= shown.size()) return false;
  const QString id = shown.at(held).id();
  int before = 0;
  for (int i = 0; i < held; ++i) before += height(shown.at(i));
  int after = 0;
  for (const Row& row : fresh) {
    if (row.id() == id) return after != before;
    after += height(row);
  }
  return true;
}

// `shown` kept in its order with each row as `fresh` has it now. A row `fresh` no longer has
// stays as it was (its process may have exited: the caller tells it apart) unless `drop` says
// it went for good (a group the pointer just folded). A new row comes in after the row it
// follows in `fresh` when that one lies below the held row; a new row above it waits.
template <typename Row>
QList<Row> arrange(const QList<Row>& shown, const QList<Row>& fresh, int held,
                   const std::function<bool(const Row&)>& drop) {
  QHash<QString, int> freshRows;
  freshRows.reserve(fresh.size());
  for (int i = 0; i < fresh.size(); ++i) freshRows.insert(fresh[i].id(), i);
  QHash<QString, int> shownRows;
  shownRows.reserve(shown.size());
  for (int i = 0; i < shown.size(); ++i) shownRows.insert(shown[i].id(), i);

  // Each new row, by the shown row it follows in `fresh` (runs of new rows stay together).
  QHash<QString, QList<int>> following;
  QString anchor;
  for (int i = 0; i < fresh.size(); ++i) {
    const QString id = fresh[i].id();
    if (shownRows.contains(id))
      anchor = id;
    else if (!anchor.isNull())
      following[anchor].append(i);
  }

  QList<Row> out;
  out.reserve(std::max(shown.size(), fresh.size()));
  for (int i = 0; i < shown.size(); ++i) {
    const Row& row = shown[i];
    const QString id = row.id();
    const auto it = freshRows.constFind(id);
    if (it != freshRows.cend())
      out.append(fresh[*it]);
    else if (!drop || !drop(row))
      out.append(row);
    if (i < held) continue;
    const auto next = following.constFind(id);
    if (next != following.cend())
      for (int at : *next) out.append(fresh[at]);
  }
  return out;
}

// Dims a line that stays only while the pointer holds it: what it showed has gone.
inline void veil(QPainter& painter, const QRect& line, QColor base) {
  base.setAlphaF(0.6);
  painter.fillRect(line, base);
}

// Veils, over what the table painted, every held line whose item has gone.
template <typename Model>
void veilGone(QAbstractItemView& view, const QSet<QString>& gone, const Model& model, const QColor& base) {
  if (gone.isEmpty()) return;
  QPainter painter(view.viewport());
  for (const QString& id : gone)
    if (const int row = model.row(id); row >= 0) veil(painter, view.visualRect(model.index(row, 0)), base);
}

}  // namespace HeldOrder
