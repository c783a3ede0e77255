#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// One entry of the chat history list, painted: title and time, a one-line preview, and the
// answering back-end with a detail text. Pure presentation; the list attaches clicks and menus.
namespace ChatCard {

struct Fields {
  QString title;
  QString time;
  QString preview;
  QString provider;  // may be empty
  QString detail;
  bool selected = false;
  bool busy = false;

  bool operator==(const Fields&) const = default;
};

// Height of a card, with or without a preview.
constexpr int kHeight = 68;

// The dot colour of a provider text, by exact, case-sensitive equality.
const QColor& tint(const QString& provider);

// Where the parts of a card lie inside `rect`.
struct Layout {
  QRectF card;
  QRectF title;    // the title slot, also where the rename field goes
  QRectF trailing; // the time, or the spinner while busy
  QRectF preview;
  QRectF bottom;
};
Layout layout(const QRectF& rect, const Fields& fields);

// Paints the card; `drawTitle` false leaves the title slot to a field placed over it.
// `spinnerPhase` turns the busy indicator (0 to 1).
void paint(QPainter& painter, const QRectF& rect, const Fields& fields, bool hovering, bool drawTitle = true,
           qreal spinnerPhase = 0);

// The activity indicator of a busy card.
void paintSpinner(QPainter& painter, const QRectF& box, qreal phase);

}  // namespace ChatCard
