#pragma once

#include <QAbstractButton>
#include <QColor>

// The quiet symbol-and-text button of an answer's meta row and the Ask window: no bezel, the
// whole padded rounded rectangle takes clicks.
class AskLinkButton : public QAbstractButton {
  Q_OBJECT
 public:
  AskLinkButton(const QString& title, const QString& systemImage, const QColor& tint, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setSystemImage(const QString& systemImage);
  QString title() const { return m_title; }
  QString systemImage() const { return m_systemImage; }
  const QColor& tint() const { return m_tint; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_title;
  QString m_systemImage;
  QColor m_tint;
};
