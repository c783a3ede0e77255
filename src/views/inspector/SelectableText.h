#pragma once

#include <QColor>
#include <QFont>
#include <QTextEdit>

// Plain text the user can select and copy, wrapping onto as many lines as the width needs
// (at word boundaries, anywhere inside a word too long for a line, such as a path). Never
// read as markup. Its height follows its width; it never scrolls and never clips.
class SelectableText : public QTextEdit {
  Q_OBJECT
 public:
  SelectableText(const QString& text, const QFont& font, const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft,
                 qreal extraLineSpacing = 0, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return m_text; }
  const QColor& colour() const { return m_colour; }
  Qt::Alignment alignment() const { return m_alignment; }

  // Read-only, selectable, transparent, wrapping and growing with its width: the set-up this text
  // shares with other read-only text views.
  static void setUpReadOnly(QTextEdit& edit, const QFont& font, const QColor& colour);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // The surrounding pane scrolls, never this text.
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyFormat();
  void fitHeight();

  QString m_text;
  QColor m_colour;
  Qt::Alignment m_alignment;
  qreal m_extraLineSpacing;
  mutable int m_cachedWidth = -1;
  mutable int m_cachedHeight = 0;
  mutable int m_naturalWidth = -1;
};
