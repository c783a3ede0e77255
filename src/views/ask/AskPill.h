#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

// A short text on a filled rounded rectangle: a card's status or a socket's state.
class AskPill : public QWidget {
  Q_OBJECT
 public:
  AskPill(const QString& text, const QFont& font, const QColor& foreground, const QColor& fill,
          const QMargins& padding, QWidget* parent = nullptr);

  QString text() const { return m_text; }
  const QColor& foreground() const { return m_foreground; }
  const QColor& fill() const { return m_fill; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  QFont m_font;
  QColor m_foreground;
  QColor m_fill;
  QMargins m_padding;
};
