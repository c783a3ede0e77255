#pragma once

#include <QAbstractButton>

// A link to another process inside a card: a plain, bezel-less text button at 12 px in the
// info colour.
class LinkButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit LinkButton(const QString& title, QWidget* parent = nullptr);

  QString title() const { return m_title; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_title;
};
