#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "views/ask/AskAnswerParts.h"
#include "views/ask/AskLiveContext.h"
#include "views/ask/AskParkable.h"

class QVBoxLayout;

// A run of an answer's blocks in a column of its own, so that adding one lays out only its run
// and the answer's column of runs, never every block before it. A run of small blocks (short
// code, small tables, short prose) keeps the parts its views were made from: far from sight it
// lets its views go and keeps its height, and makes them again as it comes near. A run of one
// large view or a live marker keeps it. A run far from sight may be begun parked: it holds its
// parts (small ones, or one sheet of prose, table or code block made in one view) and stands at
// a height estimated from their text until it first comes near.
class AskBlockChunk : public QWidget, public AskLivePart, public AskParkable {
  Q_OBJECT
 public:
  // A view made from a part, complete, with its live part when it follows the store.
  struct Made {
    QWidget* view = nullptr;
    AskLivePart* live = nullptr;
  };
  using Maker = std::function<Made(AskAnswerPart part)>;

  // A run of small blocks holds at most this many, and at most about kChunkChars characters.
  static constexpr int kChunkParts = 32;
  static constexpr qsizetype kChunkChars = 4000;
  // A part of more characters than this is never in a run of small blocks.
  static constexpr qsizetype kSmallChars = 2000;

  // The characters a part's view shows; -1 for a part that is never made again (a live marker).
  static qsizetype cost(const AskAnswerPart& part);
  // Whether a part may wait, unmade, in a run begun parked: a sheet of prose, or a table or code
  // block made in one view.
  static bool waits(const AskAnswerPart& part, qsizetype partCost);

  // `maker` is kept for making the views of a run of small blocks again.
  AskBlockChunk(int spacing, Maker maker, QWidget* parent = nullptr);

  // Whether `part`, whose view is complete, would go in this run.
  bool takes(qsizetype partCost) const;
  // Adds a view made from `part` at the foot; kept for making it again when `small`.
  void add(Made made, AskAnswerPart part, bool small);
  // Whether `part` would go in this run begun parked (one that holds parts and no views), and
  // adding it there.
  bool holds(qsizetype partCost) const;
  void hold(AskAnswerPart part);
  // Whether its views were ever made (a run begun parked was not, until it first came near).
  bool wasMade() const { return m_made; }
  bool isSmall() const { return m_small; }
  // Takes no more views; only then may it park (a run still being filled would else be parked
  // after each view and the answer made of runs of one). A run begun parked stands at the
  // estimate of its height from then on.
  void seal();

  // The views shown now, in order (none while parked).
  const QList<QWidget*>& views() const { return m_views; }

  void refreshLive() override;
  void park() override;
  void unpark() override;
  bool isParked() const override { return m_parked; }
  int heightAt(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place(QWidget* view);
  int estimateAt(int width) const;
  void standAt(int width);

  Maker m_maker;
  QVBoxLayout* m_column;
  QList<QWidget*> m_views;
  QList<AskLivePart*> m_live;
  QList<AskAnswerPart> m_parts;  // a run of small blocks': each view's part
  qsizetype m_chars = 0;
  bool m_small = true;
  bool m_parked = false;
  bool m_sealed = false;
  bool m_made = true;
  int m_estimateWidth = -1;  // a run never made: the width its height was estimated at
};
