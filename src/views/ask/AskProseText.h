#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextEdit>
#include <memory>

#include "models/InlineMarkdown.h"
#include "views/ask/AskChips.h"
#include "views/ask/AskLiveContext.h"

// Formatted prose of an answer: inline runs and chips laid into a QTextDocument piece by piece
// (the answer's text is never read as HTML). Selectable, wrapping, as tall as its width needs.
// With a live context, chips show live names and follow the store; clicks on links go to the
// context's opener.
class AskProseText : public QTextEdit, public AskLivePart {
  Q_OBJECT
 public:
  AskProseText(const QFont& font, const QColor& colour, qreal extraLineSpacing = 0, QWidget* parent = nullptr);

  // Shows `text`; chips are styled from `context` (and follow it) when one is given.
  void setSource(const InlineText& text, const AskLiveContext* context);
  // Shows the runs as they are.
  void setStyled(const AskStyledText& text);

  const AskStyledText& styled() const { return m_styled; }
  QString text() const { return toPlainText(); }

  void refreshLive() override;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The raw link under a point of the viewport; empty when none.
  QString linkAt(const QPoint& viewportPoint) const { return anchorAt(viewportPoint); }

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
  void render();
  void fitHeight();
  QStringList labels() const;
  AskStyledText styledWith(const QStringList& labels) const;

  QFont m_font;
  QColor m_colour;
  qreal m_extraLineSpacing;
  InlineText m_source;
  QList<std::pair<qsizetype, AskMarker>> m_chips;  // by run index
  QStringList m_labels;
  const AskLiveContext* m_context = nullptr;
  AskStyledText m_styled;
  QString m_pressedLink;
  QPoint m_pressPoint;
  mutable QHash<int, int> m_heights;  // by width
  mutable std::unique_ptr<QTextDocument> m_measure;
  mutable int m_naturalWidth = -1;
};
