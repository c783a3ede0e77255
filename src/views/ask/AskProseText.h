#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <memory>

#include "models/InlineMarkdown.h"
#include "views/ask/AskChips.h"
#include "views/ask/AskLiveContext.h"
#include "views/ask/AskParkable.h"
#include "views/ask/AskSheet.h"

// Formatted prose of an answer: inline runs and chips laid into one QTextDocument in one edit
// block, so that its layout is made once (the answer's text is never read as HTML). Paragraphs,
// headings, list items or a table's cells, as the sheet says. Selectable, wrapping, as tall as
// its width needs.
// With a live context, chips show live names and follow the store; clicks on links go to the
// context's opener.
class AskProseText : public QTextEdit, public AskLivePart, public AskParkable {
  Q_OBJECT
 public:
  AskProseText(const QFont& font, const QColor& colour, qreal extraLineSpacing = 0, QWidget* parent = nullptr);

  // Shows `text`; chips are styled from `context` (and follow it) when one is given.
  void setSource(const InlineText& text, const AskLiveContext* context);
  void setSheet(AskSheet sheet, const AskLiveContext* context);

  const AskSheet& sheet() const { return m_sheet; }
  // The runs as drawn, chips in place (made on demand: a sheet holds its runs and chip labels only).
  AskStyledText styled() const;
  // The runs of one paragraph (or table cell) as drawn.
  AskStyledText styledParagraph(qsizetype index) const;
  // Empty while parked.
  QString text() const { return toPlainText(); }

  void refreshLive() override;

  // Far from sight, a sheet lets its document go (its layout is most of its memory) and keeps
  // the height it had; it is laid out again when it comes near. Its runs and labels stay.
  void park() override;
  void unpark() override;
  bool isParked() const override { return m_parked; }
  int heightAt(int width) const override { return heightForWidth(width); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The raw link under a point of the viewport; empty when none.
  QString linkAt(const QPoint& viewportPoint) const;

 Q_SIGNALS:
  // A link was clicked; `link` is its raw text.
  void linkActivated(const QString& link);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  AskStyledRun styledRun(qsizetype index) const;
  AskStyledText styledRuns(qsizetype first, qsizetype end) const;
  void render();
  void renderTable(QTextCursor& cursor);
  QTextCharFormat format(const AskStyledRun& styled, const QFont& font, const QColor& colour) const;
  void fitHeight();
  QStringList labels() const;

  QFont m_font;
  QColor m_colour;
  qreal m_extraLineSpacing;
  AskSheet m_sheet;
  QList<AskChips::ChipRun> m_chips;  // in the order of their runs
  QStringList m_labels;              // each chip's, in the same order; null when it is the plain one
  const AskLiveContext* m_context = nullptr;
  QString m_pressedLink;
  QPoint m_pressPoint;
  QList<int> m_starts;  // where each run begins in the document
  mutable QHash<int, int> m_heights;  // by width
  mutable int m_naturalWidth = -1;
  bool m_parked = false;
  QSize m_parkedSize;  // the width and height it had when parked
};
