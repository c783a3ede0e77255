#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// One summary figure of the Triage view: a caption with a symbol at the trailing edge, a large
// number and a line of explanation. The tint colours the symbol and the number only. It has no
// action and draws no frame: the view's strip holds the four on one panel.
class TriageTile : public QWidget {
  Q_OBJECT
 public:
  TriageTile(const QString& label, const QString& symbol, const QString& value, const QString& sub,
             const QColor& tint, QWidget* parent = nullptr);

  void setValue(const QString& value);

  QString label() const { return m_label; }
  QString symbol() const { return m_symbol; }
  QString value() const { return m_value; }
  QString sub() const { return m_sub; }
  QColor tint() const { return m_tint; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_label;
  QString m_symbol;
  QString m_value;
  QString m_sub;
  QColor m_tint;
  QFont m_labelFont;
  QFont m_valueFont;
  QFont m_subFont;
};
