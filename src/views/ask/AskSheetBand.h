#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>

class AskParkable;
class AskTableView;
class QAbstractScrollArea;
class QWidget;

// The text views (and runs of small blocks, AskBlockChunk) of a long answer, laid out only within a viewport's height of the viewport of
// the scroll area the answer is in: the others are parked at their height (their layouts, most
// of their memory, let go) and laid out again as they come near, those in sight at once and the
// rest for up to kUnparkMs a turn of the event loop. A view laid out again above what is in sight
// may not have the height it stood at (it was parked at another width): what is in sight is
// kept where it is.
class AskSheetBand : public QObject {
  Q_OBJECT
 public:
  static constexpr int kUnparkMs = 12;
  // Views parked between two hand-backs of free memory to the system.
  static constexpr int kTrimEvery = 64;

  explicit AskSheetBand(QWidget* answer);

  // A text view, a run of small blocks or a table of the answer, shown below those tracked so far
  // (a table again as it grows: its new slices).
  void track(QWidget* view);
  // Fits the band in the next turn of the event loop.
  void schedule();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  // The scroll area's viewport in the answer's coordinates (the answer itself when it is in none).
  QRect sight();
  // Takes in the new heights of views in `grown` now, through every layout up to the scroll area.
  void settle(const QSet<QWidget*>& grown);
  // Takes in the answer's own new height, up to the scroll area.
  void settleAnswer();

  struct Tracked {
    QWidget* view;
    AskParkable* parkable;
  };

  QWidget* m_answer;
  QList<Tracked> m_sheets;
  AskTableView* m_table = nullptr;  // the last table whose slices are tracked, and how many
  qsizetype m_tableSlices = 0;
  QPointer<QAbstractScrollArea> m_scroller;
  bool m_scheduled = false;
  int m_parkedSinceTrim = 0;
};
