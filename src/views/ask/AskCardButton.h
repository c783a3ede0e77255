#pragma once

#include <QAbstractButton>

// A button of an entity card: symbol and title on an elevated, bordered rounded rectangle that
// takes clicks as a whole.
class AskCardButton : public QAbstractButton {
  Q_OBJECT
 public:
  AskCardButton(const QString& title, const QString& systemImage, QWidget* parent = nullptr);

  QString title() const { return m_title; }
  QString systemImage() const { return m_systemImage; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_title;
  QString m_systemImage;
};
