#include "views/ask/AskSheetBand.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLayout>
#include <QScrollBar>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "views/ask/AskParkable.h"
#include "views/ask/AskProseText.h"
#include "views/ask/AskTableView.h"

AskSheetBand::AskSheetBand(QWidget* answer) : QObject(answer), m_answer(answer) { answer->installEventFilter(this); }

void AskSheetBand::track(QWidget* view) {
  auto* table = qobject_cast<AskTableView*>(view);
  if (!table) {
    if (auto* parkable = dynamic_cast<AskParkable*>(view)) m_sheets.append(Tracked{view, parkable});
    return;
  }
  if (table != m_table) {
    m_table = table;
    m_tableSlices = 0;
  }
  for (const QList<AskProseText*>& slices = table->slices(); m_tableSlices < slices.size(); ++m_tableSlices)
    m_sheets.append(Tracked{slices[m_tableSlices], slices[m_tableSlices]});
}

void AskSheetBand::schedule() {
  if (m_sheets.isEmpty() || m_scheduled) return;
  m_scheduled = true;
  QTimer::singleShot(0, this, &AskSheetBand::fit);
}

bool AskSheetBand::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    // Painted: it may have moved in its scroll area without a scroll (a row above it grew).
    case QEvent::Paint: schedule(); break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

QRect AskSheetBand::sight() {
  if (!m_scroller) {
    for (QWidget* w = m_answer->parentWidget(); w && !m_scroller; w = w->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->viewport()->isAncestorOf(m_answer)) {
        m_scroller = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &AskSheetBand::schedule);
        area->viewport()->installEventFilter(this);
      }
    // Not in a scroll area: all of it is in sight.
    if (!m_scroller) return m_answer->rect();
  }
  const QWidget* viewport = m_scroller->viewport();
  return {m_answer->mapFrom(viewport, QPoint(0, 0)), viewport->size()};
}

void AskSheetBand::fit() {
  m_scheduled = false;
  // Hidden, it does not know where its viewport will be: it stays as it is until shown.
  if (!m_answer->isVisible()) return;
  // The places of the views shown since the last layout.
  if (m_table)
    for (QWidget* w = m_table; w != m_answer; w = w->parentWidget())
      if (w->layout()) w->layout()->activate();
  m_answer->layout()->activate();
  // The margin counts from the viewport, so that an answer just out of sight keeps its nearest
  // text laid out.
  QRect viewport = sight();
  // Grown at its foot since its parents last laid it out: given its room first, or the views
  // further down would be judged where they stand squeezed together.
  if (m_scroller && m_answer->height() < m_answer->layout()->totalMinimumSize().height()) {
    settleAnswer();
    viewport = sight();
  }
  const QRect seen = viewport & m_answer->rect();
  const int margin = m_scroller ? viewport.height() : 0;
  const QRect near = viewport.adjusted(0, -margin, 0, margin);
  const QDeadlineTimer until(kUnparkMs);
  bool more = false;
  QWidget* anchor = nullptr;
  QSet<QWidget*> grown;  // the parents of views laid out again at a new height above what is in sight
  for (const auto& [view, sheet] : std::as_const(m_sheets)) {
    const QRect place(view->mapTo(m_answer, QPoint(0, 0)), view->size());
    if (!anchor && place.intersects(seen)) anchor = view;
    if (!place.intersects(near)) {
      if (!sheet->isParked()) ++m_parkedSinceTrim;
      sheet->park();
    } else if (sheet->isParked()) {
      if (place.intersects(seen) || !until.hasExpired()) {
        sheet->unpark();
        if (place.bottom() < viewport.top() && sheet->heightAt(view->width()) != place.height())
          grown.insert(view->parentWidget());
      } else {
        more = true;
      }
    }
  }
  if (!grown.isEmpty() && m_scroller) {
    // What is in sight: a view of the answer, else what is below the answer's foot. Nothing has
    // moved yet: the views keep their places until the layouts take them in.
    const QWidget* area = m_scroller->viewport();
    const auto mark = [&] {
      return anchor ? anchor->mapTo(area, QPoint(0, 0)).y() : m_answer->mapTo(area, QPoint(0, m_answer->height())).y();
    };
    const int before = mark();
    settle(grown);
    QScrollBar* bar = m_scroller->verticalScrollBar();
    bar->setValue(bar->value() + mark() - before);
  }
  if (more) schedule();
#ifdef __GLIBC__
  // The layouts let go are scattered among what stays: their free pages go back to the system
  // now and then, or the window keeps the most it ever held.
  if (m_parkedSinceTrim >= kTrimEvery) {
    m_parkedSinceTrim = 0;
    malloc_trim(0);
  }
#endif
}

void AskSheetBand::settle(const QSet<QWidget*>& grown) {
  // Upwards: each layout takes in its children's new heights, up to the scroll area's range;
  // then the scroll area lays its page out again, down to the places of these views.
  for (QWidget* parent : grown)
    for (QWidget* w = parent; w && w != m_answer; w = w->parentWidget())
      if (w->layout()) w->layout()->activate();
  settleAnswer();
}

void AskSheetBand::settleAnswer() {
  for (QWidget* w = m_answer; w && w != m_scroller->viewport(); w = w->parentWidget())
    if (w->layout()) w->layout()->activate();
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(m_scroller, &request);
}
