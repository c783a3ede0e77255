#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

class QTextLayout;

// Painted, wrapping text made of styled runs: never read as markup, so outside text (search
// terms, process names) is safe in it. Lines wrap at word boundaries (anywhere when a word is
// too long); with a line limit the last line shown is cut after a word, with "…".
class TextBlock : public QWidget {
  Q_OBJECT
 public:
  struct Run {
    QString text;
    QFont font;
    QColor colour;
  };

  // `maxLines` 0 means as many lines as the text needs.
  TextBlock(QList<Run> runs, Qt::Alignment alignment, int maxLines = 0, QWidget* parent = nullptr);
  TextBlock(const QString& text, const QFont& font, const QColor& colour, Qt::Alignment alignment, int maxLines = 0,
            QWidget* parent = nullptr);

  // A text at its one-line size that never wraps nor grows.
  static TextBlock* oneLine(const QString& text, const QFont& font, const QColor& colour);

  // All runs joined, as shown before eliding.
  QString text() const;
  // Replaces the text with one run in the first run's font and colour.
  void setText(const QString& text);
  const QList<Run>& runs() const { return m_runs; }
  int maxLines() const { return m_maxLines; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays the text out at `width`; gives the height of the lines kept.
  qreal layOut(QTextLayout& layout, qreal width) const;

  QList<Run> m_runs;
  QString m_text;
  Qt::Alignment m_alignment;
  int m_maxLines;
};
