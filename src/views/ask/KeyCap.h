#pragma once

#include <QKeySequence>
#include <QWidget>

// The caption of a keyboard key in the Ask window's hints, on a small bordered cap.
class KeyCap : public QWidget {
  Q_OBJECT
 public:
  explicit KeyCap(const QString& text, QWidget* parent = nullptr);
  // The caption of the shortcut actually bound, in the desktop's own words ("Ctrl+Return").
  explicit KeyCap(const QKeySequence& sequence, QWidget* parent = nullptr);

  QString text() const { return m_text; }
  static QString caption(const QKeySequence& sequence);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
};
